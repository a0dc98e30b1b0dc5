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

set(PENDARA_TEST_ENV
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
    # two frames its matching needs would cut these stacks to two frames as well.
    set(PENDARA_TEST_SANITIZER_ENV "ASAN_OPTIONS=detect_leaks=0")
elseif(PENDARA_SANITIZE STREQUAL "leak")
    # Two frames per allocation: the allocator and the code that called it, so that a
    # suppression of Qt's libraries holds only allocations Qt made itself (see lsan.supp).
    set(PENDARA_TEST_SANITIZER_ENV
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:malloc_context_size=2")
elseif(PENDARA_SANITIZE STREQUAL "thread")
    # Qt's own C-library calls are checked as the program's are; the suppressions name the
    # places where Qt hands data over (see tsan.supp).
    set(_pendara_tsan_options "suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:history_size=7")
    set(PENDARA_TEST_SANITIZER_ENV "TSAN_OPTIONS=${_pendara_tsan_options}")
    # A suite that may run a QML engine also has the engine's type loader thread, for which
    # Qt's core library copies and frees strings and tables through unexported functions on
    # both threads: those reports carry no name any suppression could match.  There, and only
    # there, what uninstrumented libraries do through the C library is left unchecked (which
    # also leaves out a std::call_once body's accesses in those suites); the suites without
    # a QML engine, and tst_sanitizer_reports, check it.
    set(PENDARA_TEST_QML_TSAN_ENV "TSAN_OPTIONS=${_pendara_tsan_options}:ignore_noninstrumented_modules=1")
endif()
list(APPEND PENDARA_TEST_ENV ${PENDARA_TEST_SANITIZER_ENV})

find_package(GTest QUIET)

# pendara_add_test(<name> SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value...>]
#                  [LABELS <labels...>] [TIMEOUT <s>] [GTEST])
# Builds one test program and registers it with CTest.  GTEST links GoogleTest's main.
# Label "tsan" marks a suite that starts threads, for a run of a -DPENDARA_SANITIZE=thread
# build (ctest -L tsan).  A suite on the simulated controller always does (its controller
# thread), so linking PendaraSim (or the shell test kit, which brings it) adds the label.
function(pendara_add_test name)
    cmake_parse_arguments(T "GTEST" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;ARGS" ${ARGN})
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
    set(sandbox "${CMAKE_BINARY_DIR}/tests/sandbox/${name}")
    file(MAKE_DIRECTORY "${sandbox}")
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS}
             WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(env ${PENDARA_TEST_ENV})
    if(PENDARA_TEST_QML_TSAN_ENV)
        foreach(lib PendaraShell PendaraShellTestKit PendaraOperatorTap Zondrel project MarlishCore TernovalCore Quorbel ControlsTestHarness
                    Qt5::Qml Qt5::Quick)
            if(lib IN_LIST T_LIBS)
                set(qml_engine ON)
            endif()
        endforeach()
        if(qml_engine)
            list(APPEND env ${PENDARA_TEST_QML_TSAN_ENV})
        endif()
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${env};PENDARA_SANDBOX=${sandbox};${T_ENV}"
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}")
endfunction()

# pendara_add_xvfb_test(<test> [NAME <name>] [TIMEOUT <s>] [ENV <VAR=value...>] [ARGS <args...>]
#                       [LABELS <labels...>])
# Runs the test program <test> once more on an X server of its own (xvfb-run, the xcb
# platform), where its pages are drawn as on the pendant and it saves its screenshots.
# Nothing is added where xvfb-run is missing.
find_program(PENDARA_XVFB_RUN xvfb-run)
function(pendara_add_xvfb_test target)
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
    list(APPEND env ${PENDARA_TEST_SANITIZER_ENV} ${X_ENV})
    set_tests_properties(${X_NAME} PROPERTIES TIMEOUT ${X_TIMEOUT} ENVIRONMENT "${env}"
                         LABELS "${X_LABELS}")
endfunction()

# pendara_add_test_group(<target> NAME <name> FILTER <gtest filter> [TIMEOUT <s>]
#                        [ENV <VAR=value...>] [LABELS <labels...>])
# One more CTest entry for a GoogleTest program of pendara_add_test that runs only the
# cases of the filter: a suite that needs minutes runs as groups, each within its limit.
function(pendara_add_test_group target)
    cmake_parse_arguments(G "" "NAME;FILTER;TIMEOUT" "ENV;LABELS" ${ARGN})
    set(sandbox "${CMAKE_BINARY_DIR}/tests/sandbox/${G_NAME}")
    file(MAKE_DIRECTORY "${sandbox}")
    add_test(NAME ${G_NAME} COMMAND ${target} --gtest_filter=${G_FILTER}
             WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    if(NOT G_TIMEOUT)
        set(G_TIMEOUT 300)
    endif()
    set_tests_properties(${G_NAME} PROPERTIES
        ENVIRONMENT "${PENDARA_TEST_ENV};PENDARA_SANDBOX=${sandbox};${G_ENV}"
        TIMEOUT ${G_TIMEOUT}
        LABELS "${G_LABELS}")
endfunction()
