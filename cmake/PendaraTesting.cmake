# Test helpers shared by every suite under tests/.
#
# Every test runs with a fresh sandbox: PENDARA_SANDBOX points at a folder below the build
# tree that the test may fill; nothing a test does may reach /home/vyx, /tmp of the pendant
# or the real working folder.  QML runs offscreen with the software scene graph (the
# offscreen platform has no OpenGL).

# Qt keeps its runtime folder under XDG_RUNTIME_DIR (else it makes /tmp/runtime-<user>): give
# the tests one inside the build tree, owner-only as Qt requires.
set(PENDARA_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/tests/runtime")
file(MAKE_DIRECTORY "${PENDARA_TEST_RUNTIME_DIR}")
file(CHMOD "${PENDARA_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(PENDARA_TEST_BASE_ENV
    "XDG_RUNTIME_DIR=${PENDARA_TEST_RUNTIME_DIR}"
    "QT_QPA_PLATFORM=offscreen"
    "QT_QUICK_BACKEND=software"
    "QML2_IMPORT_PATH=${PENDARA_QML_DIR}"
    "QT_PLUGIN_PATH=${PENDARA_PLUGIN_DIR}"
    "QT_LOGGING_RULES=qt.qpa.*=false"
)

# A sanitized build reads its suppressions of Qt's own leaks (cmake/lsan.supp) or of Qt's
# own hand-offs between threads (cmake/tsan.supp) from the tree, in every run of a suite.
set(PENDARA_TEST_SANITIZER_ENV "")
if(PENDARA_SANITIZE MATCHES "address")
    # Heap errors come with whole allocation and free stacks.  Leaks are the leak build's: the
    # two frames its matching needs would cut these stacks to two frames as well.  Locals live
    # in frames of their own on the heap, so that a reference to one kept past its function's
    # return (a queued lambda's capture) is reported when it is read.  An abort (the standard
    # library's own checks) comes with its stack.
    set(PENDARA_TEST_SANITIZER_ENV "ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=1:handle_abort=1")
elseif(PENDARA_SANITIZE STREQUAL "leak")
    # Twelve frames per allocation (PENDARA_LSAN_BY_FRAMES, the default), so that the
    # suppressions name Qt's own blocks by Qt functions above the one that called the
    # allocator, not by library (see lsan-frames.supp).  Qt keeps no frame pointers: only the
    # slow unwinder (the unwind tables) sees past its frames, at a cost on every allocation and
    # in the check at exit.  Switched off: two frames, the allocator and the code that called
    # it, and suppressions by library (lsan.supp), quicker but blind to a lost object of a
    # program class derived from a Qt class.
    option(PENDARA_LSAN_BY_FRAMES "Leak build: name Qt's own blocks by twelve frames, not by library" ON)
    if(PENDARA_LSAN_BY_FRAMES)
        set(PENDARA_TEST_SANITIZER_ENV
            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan-frames.supp:fast_unwind_on_malloc=0:malloc_context_size=12")
    else()
        set(PENDARA_TEST_SANITIZER_ENV
            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:malloc_context_size=2")
    endif()
elseif(PENDARA_SANITIZE STREQUAL "thread")
    # Qt's own C-library calls are checked as the program's are; the suppressions name the
    # places where Qt hands data over (see tsan.supp).
    set(_pendara_tsan_options "suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:history_size=7")
    set(PENDARA_TEST_SANITIZER_ENV "TSAN_OPTIONS=${_pendara_tsan_options}")
    # A suite that may run a QML engine also has the engine's type loader thread, for which
    # Qt's core library copies and frees strings and tables through unexported functions on
    # both threads: those reports carry no name any suppression could match.  So does a
    # suite whose own thread reads the queued arguments of another thread's signals (Qt's
    # core library allocates each queued copy on the sending thread, and the reading end is
    # the suite's own code).  There, and only there,
    # what uninstrumented libraries do through the C library is left unchecked (which also
    # leaves out a std::call_once body's accesses in those suites); the other suites, and
    # tst_sanitizer_reports, check it.
    set(PENDARA_TEST_QML_TSAN_ENV "TSAN_OPTIONS=${_pendara_tsan_options}:ignore_noninstrumented_modules=1")
endif()
# CTest's limits catch a hang; a sanitized build does the same work several times slower
# (the leak build's slow unwinder on every allocation most of all: 40 times on a table of
# 10,000 points), so there every limit of a folder's tests, those set by hand included, is
# the plain build's times this factor, applied once the folder is read.
if(PENDARA_SANITIZE STREQUAL "leak" AND PENDARA_LSAN_BY_FRAMES)
    set(_pendara_time_factor 3)
elseif(NOT PENDARA_SANITIZE STREQUAL "")
    set(_pendara_time_factor 2)
else()
    set(_pendara_time_factor 1)
endif()
set(PENDARA_TEST_TIME_FACTOR ${_pendara_time_factor} CACHE STRING
    "Test limits are the plain build's times this factor (by default 2 in a sanitized build, 3 in the leak build by frames)")

function(_pendara_scale_folder_timeouts)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT seconds)
        if(seconds)
            math(EXPR seconds "${seconds} * ${PENDARA_TEST_TIME_FACTOR}")
            set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
        endif()
    endforeach()
endfunction()

# Called by each registration below: the scaling runs at the end of the calling folder.
function(_pendara_scale_timeouts_at_folder_end)
    if(PENDARA_TEST_TIME_FACTOR EQUAL 1)
        return()
    endif()
    cmake_language(DEFER GET_CALL_IDS ids)
    if(NOT "pendara_scale_timeouts" IN_LIST ids)
        cmake_language(DEFER ID pendara_scale_timeouts CALL _pendara_scale_folder_timeouts)
    endif()
endfunction()

# The environment with the general options, for a run registered by hand; a run of a suite
# that may run a QML engine sets PENDARA_TEST_QML_TSAN_ENV after it (the later value holds).
set(PENDARA_TEST_ENV ${PENDARA_TEST_BASE_ENV} ${PENDARA_TEST_SANITIZER_ENV})

find_package(GTest QUIET)

# Whether one of `wanted` (a list) is among the libraries `libs...` link, directly or through
# the libraries they link (the shell, the test kits, the QML modules' back ends).  Read from
# the targets themselves, so a suite that moves to another library keeps the right options.
function(_pendara_links_any out wanted)
    set(pending ${ARGN})
    set(seen "")
    set(found OFF)
    while(pending)
        list(POP_FRONT pending lib)
        # $<LINK_ONLY:x> is still linked; any other generator expression is left out.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(lib MATCHES "^\\$<" OR lib IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${lib}")
        if(lib IN_LIST wanted)
            set(found ON)
            break()
        endif()
        if(NOT TARGET "${lib}")
            continue()
        endif()
        get_target_property(aliased "${lib}" ALIASED_TARGET)
        if(aliased)
            list(APPEND pending "${aliased}")
            continue()
        endif()
        get_target_property(type "${lib}" TYPE)
        get_target_property(interface "${lib}" INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND pending ${interface})
        endif()
        get_target_property(imported "${lib}" IMPORTED)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(linked "${lib}" LINK_LIBRARIES)
            if(linked)
                list(APPEND pending ${linked})
            endif()
        endif()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The sanitizer's options of a run of the test program `target` (made by pendara_add_test):
# those of a suite that may run a QML engine where it does (or is marked so), else the
# general ones.
function(_pendara_sanitizer_env out target)
    get_target_property(qml ${target} PENDARA_TEST_QML_OPTIONS)
    if(qml AND PENDARA_TEST_QML_TSAN_ENV)
        set(${out} ${PENDARA_TEST_SANITIZER_ENV} ${PENDARA_TEST_QML_TSAN_ENV} PARENT_SCOPE)
    else()
        set(${out} ${PENDARA_TEST_SANITIZER_ENV} PARENT_SCOPE)
    endif()
endfunction()

# The labels of a run of `target`: the program's own (tsan among them where it starts
# threads) and the run's.
function(_pendara_run_labels out target)
    get_target_property(labels ${target} PENDARA_TEST_LABELS)
    if(NOT labels)
        set(labels "")
    endif()
    list(APPEND labels ${ARGN})
    list(REMOVE_DUPLICATES labels)
    set(${out} "${labels}" PARENT_SCOPE)
endfunction()

# The skip code of a run `test` of the program `target`, where the program reports a real
# peer it could not start or a run that keeps none of its functions (tests/support/PeerSkip.h,
# ChosenFunctions.h).  A run registered by hand calls it too.
function(_pendara_peer_skip test target)
    get_target_property(peers ${target} PENDARA_TEST_PEER_SKIP)
    if(peers)
        set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endfunction()

# pendara_add_test(<name> SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value...>]
#                  [LABELS <labels...>] [TIMEOUT <s>] [GTEST] [QUEUED_LIBRARY_SIGNALS] [XVFB_ONLY])
# Builds one test program and registers it with CTest.  GTEST links GoogleTest's main.
# XVFB_ONLY: a program that means something on an X server only gets no offscreen run; its
# pendara_add_xvfb_test run is its only one.
# A suite that links Qt's QML library gets the thread build's options of a suite that may run
# a QML engine (PENDARA_TEST_QML_TSAN_ENV), and so does one that links the queued signal spy
# (it reads on the suite's thread what another thread's signals queued); QUEUED_LIBRARY_SIGNALS
# gives them to a suite whose own slots take queued signals from the maker's libraries'
# threads (the log's texts, say).
# Label "tsan" marks a suite that starts threads, for a run of a -DPENDARA_SANITIZE=thread
# build (ctest -L tsan).  A suite on the simulated controller always does (its controller
# thread), so linking PendaraSim (or the shell test kit, which brings it) adds the label.
# A suite that names PendaraPeerSkip in its LIBS (tests/support/PeerSkip.h) ends with 77 when a
# real peer it needs cannot run here, or when a run keeps none of its functions
# (ChosenFunctions.h, which needs it): CTest shows it as skipped (SKIP_RETURN_CODE).  Only
# there: another suite's 77 failed rows stay a failure.
# The program's other runs (pendara_add_xvfb_test, pendara_add_test_group) take its labels,
# its sanitizer options and its skip code.
function(pendara_add_test name)
    _pendara_scale_timeouts_at_folder_end()
    cmake_parse_arguments(T "GTEST;QUEUED_LIBRARY_SIGNALS;XVFB_ONLY" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;ARGS" ${ARGN})
    if(("PendaraSim" IN_LIST T_LIBS OR "PendaraShellTestKit" IN_LIST T_LIBS) AND NOT "tsan" IN_LIST T_LABELS)
        list(APPEND T_LABELS tsan)
    endif()
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    # Qt's code generators only where the test's folder found Qt: CMake would switch them off
    # elsewhere anyway, with a developer warning at every configure.
    if(DEFINED Qt5Core_VERSION_MAJOR)
        set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    if(T_GTEST)
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    endif()
    # Qt's QML library (a QML engine), or the queued signal spy (queued arguments from another
    # thread read on the suite's own).
    _pendara_links_any(qml "Qt5::Qml;PendaraQueuedSpy" ${T_LIBS})
    if(T_QUEUED_LIBRARY_SIGNALS)
        set(qml ON)
    endif()
    set(peers OFF)
    if("PendaraPeerSkip" IN_LIST T_LIBS)
        set(peers ON)
    endif()
    set_target_properties(${name} PROPERTIES PENDARA_TEST_QML_OPTIONS ${qml} PENDARA_TEST_LABELS "${T_LABELS}"
                          PENDARA_TEST_PEER_SKIP ${peers})
    if(T_XVFB_ONLY)
        return()
    endif()
    set(sandbox "${CMAKE_BINARY_DIR}/tests/sandbox/${name}")
    file(MAKE_DIRECTORY "${sandbox}")
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS}
             WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    _pendara_sanitizer_env(sanitizer_env ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${PENDARA_TEST_BASE_ENV};${sanitizer_env};PENDARA_SANDBOX=${sandbox};${T_ENV}"
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}")
    _pendara_peer_skip(${name} ${name})
endfunction()

# pendara_add_xvfb_test(<test> [NAME <name>] [TIMEOUT <s>] [ENV <VAR=value...>] [ARGS <args...>]
#                       [LABELS <labels...>])
# Runs the test program <test> once more on an X server of its own (xvfb-run, the xcb
# platform), where its pages are drawn as on the pendant and it saves its screenshots.
# The run has the program's labels and sanitizer options, so the thread build's `tsan` label
# covers the running shell on the X server too.  Nothing is added where xvfb-run is missing.
find_program(PENDARA_XVFB_RUN xvfb-run)
function(pendara_add_xvfb_test target)
    _pendara_scale_timeouts_at_folder_end()
    cmake_parse_arguments(X "" "NAME;TIMEOUT" "ENV;ARGS;LABELS" ${ARGN})
    if(NOT PENDARA_XVFB_RUN)
        return()
    endif()
    if(NOT X_NAME)
        set(X_NAME ${target}_xvfb)
    endif()
    if(NOT X_TIMEOUT)
        set(X_TIMEOUT 180)
    endif()
    set(sandbox "${CMAKE_BINARY_DIR}/tests/sandbox/${X_NAME}")
    file(MAKE_DIRECTORY "${sandbox}")
    add_test(NAME ${X_NAME}
             COMMAND ${PENDARA_XVFB_RUN} -a -s "-screen 0 1280x800x24" $<TARGET_FILE:${target}> ${X_ARGS}
             WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    set(env "XDG_RUNTIME_DIR=${PENDARA_TEST_RUNTIME_DIR}" "QT_QPA_PLATFORM=xcb" "QT_QUICK_BACKEND=software"
        "QML2_IMPORT_PATH=${PENDARA_QML_DIR}" "QT_PLUGIN_PATH=${PENDARA_PLUGIN_DIR}"
        "PENDARA_SANDBOX=${sandbox}")
    _pendara_sanitizer_env(sanitizer_env ${target})
    _pendara_run_labels(labels ${target} ${X_LABELS})
    # The leak build: without OpenGL where the run draws with the software scene graph.  Else
    # the X platform loads the GLX library, whose driver (unloaded at exit with what it made
    # reachable only from itself) shows as a leak of unknown frames.
    if(PENDARA_SANITIZE STREQUAL "leak" AND NOT "QT_QUICK_BACKEND=" IN_LIST X_ENV)
        list(APPEND env "QT_XCB_GL_INTEGRATION=none")
    endif()
    list(APPEND env ${sanitizer_env} ${X_ENV})
    set_tests_properties(${X_NAME} PROPERTIES TIMEOUT ${X_TIMEOUT} ENVIRONMENT "${env}"
                         LABELS "${labels}")
    _pendara_peer_skip(${X_NAME} ${target})
endfunction()

# pendara_add_test_group(<target> NAME <name> [FILTER <gtest filter>] [TIMEOUT <s>]
#                        [ENV <VAR=value...>] [LABELS <labels...>])
# One more CTest entry for a program of pendara_add_test that runs only part of it: the
# cases of the filter of a GoogleTest program, or the functions a QtTest program keeps for
# PENDARA_TEST_PART=k/n in ENV (ChosenFunctions.h). A suite that needs minutes runs as
# groups, each within its limit. The entry has the program's labels and sanitizer options.
function(pendara_add_test_group target)
    _pendara_scale_timeouts_at_folder_end()
    cmake_parse_arguments(G "" "NAME;FILTER;TIMEOUT" "ENV;LABELS" ${ARGN})
    set(sandbox "${CMAKE_BINARY_DIR}/tests/sandbox/${G_NAME}")
    file(MAKE_DIRECTORY "${sandbox}")
    set(args "")
    if(G_FILTER)
        set(args --gtest_filter=${G_FILTER})
    endif()
    add_test(NAME ${G_NAME} COMMAND ${target} ${args}
             WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    if(NOT G_TIMEOUT)
        set(G_TIMEOUT 300)
    endif()
    _pendara_sanitizer_env(sanitizer_env ${target})
    _pendara_run_labels(labels ${target} ${G_LABELS})
    set_tests_properties(${G_NAME} PROPERTIES
        ENVIRONMENT "${PENDARA_TEST_BASE_ENV};${sanitizer_env};PENDARA_SANDBOX=${sandbox};${G_ENV}"
        TIMEOUT ${G_TIMEOUT}
        LABELS "${labels}")
    _pendara_peer_skip(${G_NAME} ${target})
endfunction()
