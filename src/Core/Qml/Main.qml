import QtQuick 2.14
import QtQuick.Window 2.14
import TPTemplates 1.0
import TPSingleton 1.0

// The root window. It shows the start picture at once and loads the main window's content
// 50 ms after it is complete, so that the first frame is on screen quickly.
FramelessWindow {
    id: mainWindow

    // The pendant runs Linux, the PC Windows; PENDARA_IS_PENDANT changes it for a run.
    readonly property bool isPC: !TP.isPendant

    readonly property int virtualPanelWidth: 207
    readonly property int titleHeight: 32
    readonly property int viewWidth: 800
    readonly property int viewHeight: 480
    readonly property int topMargin: isPC ? 34 : 0
    readonly property int bottomMargin: isPC ? 16 : 0
    readonly property int leftMargin: isPC ? 13 : 0
    readonly property int rightMargin: isPC ? 209 : 0
    readonly property int viewBorder: isPC ? 2 : 0
    readonly property int windowWidth: isPC ? 1022 : 800
    readonly property int windowHeight: isPC ? 530 : 480

    width: windowWidth
    height: windowHeight
    minimumWidth: windowWidth
    maximumWidth: windowWidth
    minimumHeight: windowHeight
    maximumHeight: windowHeight
    x: isPC ? 200 : 0
    y: isPC ? 200 : 0
    color: "transparent"
    visible: true
    title: "Pendara"

    // Closing the window goes the same way as the frame's close button: the engine's quit,
    // which lets the main window controller close the controller connection first.
    onClosing: {
        close.accepted = false
        Qt.quit()
    }

    Image {
        id: startPicture
        objectName: "startPicture"
        x: mainWindow.leftMargin
        y: mainWindow.topMargin
        width: mainWindow.viewWidth
        height: mainWindow.viewHeight
        // Shown once: not kept in the image cache, and let go once the content is there.
        cache: false
        source: "qrc:/Resource/startWallpaper.png"
    }

    // Full-window overlays of every page attach themselves to this loader by its id.
    Loader {
        id: winRect
        objectName: "winRect"
        anchors.fill: parent
        onLoaded: {
            startPicture.visible = false
            startPicture.source = ""
            _mainWindow.processAferMainWindowLoadOver()
        }
    }

    Timer {
        id: loadTimer
        interval: 50
        repeat: false
        onTriggered: winRect.source = "qrc:/Qml/MainWindow.qml"
    }

    Component.onCompleted: {
        if (isPC) {
            x = (Screen.width - width) / 2
            y = (Screen.height - height) / 2
        }
        // The width seen before completion can be wrong on several screens.
        widthChanged(width)
        Qt.callLater(function() { loadTimer.start() })
    }
}
