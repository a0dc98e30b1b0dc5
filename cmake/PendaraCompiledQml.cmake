# QML compiled at build time, apart from the resource path check of PendaraResources so that
# the platform's stand-ins can use it too.
include_guard(GLOBAL)

# pendara_compiled_qml(<out-var> <name> <qrc files...>)
#   The bundles with their QML and JavaScript compiled at build time (the Qt Quick Compiler),
#   so that no start compiles them, not even the first after an update; returns the sources to
#   add to the deliverable. The Qt Quick Compiler writes one loader per build folder: each
#   call writes into a folder of its own, <name>, so that two deliverables of one source
#   folder get a loader each. The .qrc files stay among the returned sources, not bundled a
#   second time, so that the resource path check of PendaraResources still sees them.
function(pendara_compiled_qml out_var name)
    find_package(Qt5QuickCompiler REQUIRED)
    set(CMAKE_CURRENT_BINARY_DIR "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    qtquick_compiler_add_resources(sources ${ARGN})
    foreach(qrc IN LISTS ARGN)
        get_filename_component(qrc "${qrc}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        set_source_files_properties("${qrc}" PROPERTIES SKIP_AUTORCC ON)
        list(APPEND sources "${qrc}")
    endforeach()
    set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
