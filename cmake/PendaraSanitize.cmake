# PENDARA_SANITIZE: build everything with a sanitizer.
#   "address,undefined"  AddressSanitizer and UndefinedBehaviorSanitizer (with float-cast-overflow),
#                        and the standard library's own checks (_GLIBCXX_ASSERTIONS)
#   "thread"             ThreadSanitizer
#   "leak"               LeakSanitizer alone: the code is compiled as in the plain build (the
#                        compiler cache serves it), the programs are linked with the checker
# Use a build folder of its own for each; the sanitizers cannot be mixed in one tree.
#
# What each build adds and leaves out:
# - address: also locals read after their function returned (detect_stack_use_after_return,
#   about 3 % more CPU time over the whole suite, no longer wall time). A crash whose report says
#   "nested bug" is a use after free read inside Qt, which is not instrumented: the checker
#   faults while it reports; follow it under gdb.
# - thread: Qt's own copying of queued arguments and captures against other threads, and, in the
#   suites that run a QML engine, what uninstrumented libraries do through the C library, go
#   unchecked; tsan.supp says what its lines for Qt's calling templates, moc's code and Qt's
#   array storage also hide.
# - leak: names Qt's own blocks by twelve frames (the slow unwinder: the QML suites take half
#   again the CPU, the check at exit twice as long); -DPENDARA_LSAN_BY_FRAMES=OFF is quicker and
#   names libraries instead (lsan.supp says what that hides). By frames, the two OpenGL glyph
#   cache suites are not registered (the unwinder deadlocks against the software OpenGL's
#   threads), and the other X server runs load no OpenGL driver (QT_XCB_GL_INTEGRATION=none): the
#   driver, unloaded at exit, would leave what only it pointed at as a leak of unknown frames.
# - none sees a fault whose access runs inside Qt (a freed QVariant a model's data() returns and
#   Qt reads; QString, QByteArray or QVariant copies two threads make inside Qt), nor a lost
#   object something long-lived still points at; tst_PageLifetimes counts the live proxies,
#   items and GUI-thread objects by class after every page opened twice, leaving aside the
#   message bar's lines, the tips, the thread pool's threads, the image cache's textures and the
#   QML contexts the engine ends on its own clock.
set(PENDARA_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined, thread or leak")

if(PENDARA_SANITIZE STREQUAL "address,undefined")
    # Undefined behaviour stops the program, as a memory error does: a test cannot pass over it.
    set(_pendara_sanitize_flags -fsanitize=address,undefined,float-cast-overflow
        -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
    # A read past the end of a short string (an empty line's back()) stays inside the string
    # object, where the address checker sees nothing: the library's own bounds checks abort on it.
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
elseif(PENDARA_SANITIZE STREQUAL "thread")
    set(_pendara_sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(PENDARA_SANITIZE STREQUAL "leak")
    add_link_options(-fsanitize=leak)
elseif(NOT PENDARA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PENDARA_SANITIZE must be \"address,undefined\", \"thread\" or \"leak\", not \"${PENDARA_SANITIZE}\"")
endif()

if(_pendara_sanitize_flags)
    add_compile_options(${_pendara_sanitize_flags})
    add_link_options(${_pendara_sanitize_flags})
endif()
