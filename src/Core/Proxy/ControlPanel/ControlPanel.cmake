# The motion control panels' proxies, compiled into the shell library.
target_sources(PendaraShell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PanelValues.h
    ${CMAKE_CURRENT_LIST_DIR}/CControlPanel.cpp ${CMAKE_CURRENT_LIST_DIR}/CControlPanel.h
    ${CMAKE_CURRENT_LIST_DIR}/CMotionControl.cpp ${CMAKE_CURRENT_LIST_DIR}/CMotionControl.h
    ${CMAKE_CURRENT_LIST_DIR}/CMechUnit.cpp ${CMAKE_CURRENT_LIST_DIR}/CMechUnit.h
    ${CMAKE_CURRENT_LIST_DIR}/IndAxisTable.cpp ${CMAKE_CURRENT_LIST_DIR}/IndAxisTable.h
    ${CMAKE_CURRENT_LIST_DIR}/LatestWish.cpp ${CMAKE_CURRENT_LIST_DIR}/LatestWish.h
    ${CMAKE_CURRENT_LIST_DIR}/VirtualPanelProxy.cpp ${CMAKE_CURRENT_LIST_DIR}/VirtualPanelProxy.h
    ${CMAKE_CURRENT_LIST_DIR}/WheelTarget.cpp ${CMAKE_CURRENT_LIST_DIR}/WheelTarget.h
    ${CMAKE_CURRENT_LIST_DIR}/CtrlAuthorityProxy.cpp ${CMAKE_CURRENT_LIST_DIR}/CtrlAuthorityProxy.h
    ${CMAKE_CURRENT_LIST_DIR}/CFuncSafePasswardProxy.cpp ${CMAKE_CURRENT_LIST_DIR}/CFuncSafePasswardProxy.h)
# Their QML (controlpanel.qrc) is compiled with the shell's (../../CMakeLists.txt).
