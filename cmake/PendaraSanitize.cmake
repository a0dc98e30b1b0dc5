# PENDARA_SANITIZE: build everything with a sanitizer.
#   "address,undefined"  AddressSanitizer and UndefinedBehaviorSanitizer (with float-cast-overflow),
#                        and the standard library's own checks (_GLIBCXX_ASSERTIONS)
#   "thread"             ThreadSanitizer
#   "leak"               LeakSanitizer alone: the code is compiled as in the plain build (the
#                        compiler cache serves it), the programs are linked with the checker
# Use a build folder of its own for each; the sanitizers cannot be mixed in one tree.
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
