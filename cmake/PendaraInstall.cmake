# The installed tree of the pendant program, laid out as the build tree is (see
# PendaraLayout.cmake), so that the program runs from either without any environment:
#   bin/       the program, the shared libraries it links (found through RPATH $ORIGIN), the
#              technology plug-ins it loads by file name from its working folder, and the
#              layout files under static_config/layout/; the program runs with bin/ as its
#              working folder
#   qml/       the QML modules TPTemplates, TPControls and TPVirtualKeyboard (their own rules)
#   plugins/   the platform input-context plug-in (its own rule)
# The program finds qml/ and plugins/ beside its own folder at start-up.
#
#   cmake --install build --prefix /opt/pendara && cd /opt/pendara/bin && ./Pendara

install(TARGETS Pendara RUNTIME DESTINATION bin COMPONENT Pendara)

# What the program links: the UI context, the project pages, the page libraries, and the
# platform libraries (the simulated controller among them). Listed here, not gathered from
# the program's link line, so that a new dependency is a conscious change of the tree.
set(PENDARA_INSTALLED_LIBRARIES
    Zondrel project
    PageKit Quillan Survan Confira
    Ambrel TarvixBusiness TarvixLog TarvixUtil PendaraSim Hardel Datrel Techora)
install(TARGETS ${PENDARA_INSTALLED_LIBRARIES}
    LIBRARY DESTINATION bin COMPONENT Pendara
    RUNTIME DESTINATION bin COMPONENT Pendara)

# The technology plug-ins, loaded from the working folder.
install(TARGETS Marlish Ternoval LIBRARY DESTINATION bin COMPONENT Pendara)

install(DIRECTORY "${PENDARA_LAYOUT_SOURCE_DIR}/layout" DESTINATION bin/static_config COMPONENT Pendara
    FILES_MATCHING PATTERN "*.json")
