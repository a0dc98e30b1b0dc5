import QtQuick 2.14
import QtQuick.Layouts 1.14
import TPSingleton 1.0

// The state lamp at the top right of the main view: the controller's device state. A tap
// leads to the connection page while the controller is not connected, else clears the alarm.
Item {
    id: lamp
    objectName: "statusLamp"

    signal sigLogClose()

    readonly property int shownState: pictures.currentIndex

    function refresh(state) {
        if (state < 0 || state > 5)
            return
        pictures.currentIndex = state
    }

    width: 64
    height: 44

    StackLayout {
        id: pictures
        width: 36
        height: 36
        anchors.centerIn: parent
        currentIndex: 0
        Repeater {
            model: ["status_disconnect", "status_normal", "status_emergency_stop", "status_error",
                    "status_warning", "status_standby"]
            Image {
                source: "qrc:/resource/status/" + modelData + ".svg"
                sourceSize.width: 36
                sourceSize.height: 36
            }
        }
    }

    MouseArea {
        objectName: "statusLampArea"
        anchors.fill: parent
        onClicked: {
            if (!_state.getConnectStatus()) {
                lamp.sigLogClose()
                Singleton.sigSwitchWindow(TR.qtr("连接控制器"), 0)
                return
            }
            if (typeof _log !== "undefined" && _log)
                _log.recordOperation(TR.qtr("清报警"))
            _state.clearAlarm()
        }
    }

    Connections {
        target: _state
        function onSigStateChanged(state) { lamp.refresh(state) }
    }
    onVisibleChanged: if (visible) refresh(_state.getState())
    Component.onCompleted: if (visible) refresh(_state.getState())
}
