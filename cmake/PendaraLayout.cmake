# Where the build tree puts what it makes, so that the program, its QML modules and its
# plug-ins can be run straight from the build tree:
#   bin/       programs and shared libraries (the program's working folder is prepared apart)
#   qml/       QML modules, one folder per module with its qmldir and plug-in
#   plugins/   Qt plug-ins loaded by category (platforminputcontexts/)
set(PENDARA_BIN_DIR     "${CMAKE_BINARY_DIR}/bin")
set(PENDARA_QML_DIR     "${CMAKE_BINARY_DIR}/qml")
set(PENDARA_PLUGIN_DIR  "${CMAKE_BINARY_DIR}/plugins")

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PENDARA_BIN_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${PENDARA_BIN_DIR}")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
set(CMAKE_BUILD_RPATH "${PENDARA_BIN_DIR}")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra)
