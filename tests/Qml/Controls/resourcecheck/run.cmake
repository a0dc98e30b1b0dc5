# Configures a small project whose deliverables hold the given resource bundles and checks
# that the configuration fails exactly when two bundles name the same resource path.
#   -DMODULES=<PendaraResources.cmake folder> -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
set(cases "clash;apart;alias_clash")
foreach(case IN LISTS cases)
    set(src "${WORK}/${case}/src")
    file(MAKE_DIRECTORY "${src}/one" "${src}/two")
    file(WRITE "${src}/one/a.qml" "")
    file(WRITE "${src}/two/a.qml" "")
    file(WRITE "${src}/one/x.c" "int one(void) { return 1; }\n")
    file(WRITE "${src}/two/x.c" "int two(void) { return 2; }\n")
    file(WRITE "${src}/one/one.qrc"
        "<RCC><qresource prefix=\"/Qml\"><file>a.qml</file></qresource></RCC>\n")
    if(case STREQUAL "clash")
        file(WRITE "${src}/two/two.qrc"
            "<RCC><qresource prefix=\"/Qml/\"><file>a.qml</file></qresource></RCC>\n")
    elseif(case STREQUAL "alias_clash")
        file(WRITE "${src}/two/two.qrc"
            "<RCC><qresource prefix=\"/\"><file alias=\"Qml/a.qml\">a.qml</file></qresource></RCC>\n")
    else()
        file(WRITE "${src}/two/two.qrc"
            "<RCC><qresource prefix=\"/Other\"><file>a.qml</file></qresource></RCC>\n")
    endif()
    file(WRITE "${src}/one/CMakeLists.txt" "add_library(one STATIC x.c one.qrc)\n")
    file(WRITE "${src}/two/CMakeLists.txt" "add_library(two STATIC x.c two.qrc)\n")
    file(WRITE "${src}/CMakeLists.txt"
        "include(PendaraResources)\nadd_subdirectory(one)\nadd_subdirectory(two)\n")
    file(WRITE "${WORK}/${case}/CMakeLists.txt"
        "cmake_minimum_required(VERSION 3.19)\nproject(check LANGUAGES C)\n"
        "list(APPEND CMAKE_MODULE_PATH \"${MODULES}\")\nadd_subdirectory(src)\n")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/${case}" -B "${WORK}/${case}/build"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(case STREQUAL "apart")
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "${case}: bundles without a shared path were refused:\n${err}")
        endif()
    else()
        if(rc EQUAL 0)
            message(FATAL_ERROR "${case}: two bundles holding /Qml/a.qml were accepted")
        endif()
        if(NOT err MATCHES "/Qml/a.qml")
            message(FATAL_ERROR "${case}: the error does not name the path:\n${err}")
        endif()
    endif()
endforeach()
message(STATUS "resource path check: all cases as expected")
