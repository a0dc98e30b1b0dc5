import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import TPTemplates 1.0

// The first start's language choice. open() answers whether the boot may go on at once.
Rectangle {
    id: root
    objectName: "languageSelect"

    property var nameList: []
    property bool isWait: false
    readonly property var lanset: typeof _lanset !== "undefined" ? _lanset : null

    signal closed()
    signal sigSelect(string name)
    signal sigError(string info)

    function open() {
        if (!lanset)
            return true
        nameList = lanset.languageNameList()
        // Fewer than two languages: the installation lacks its language packs. The boot
        // stops with an error box whose OK ends the program.
        if (nameList.length < 2) {
            sigError(TR.qtr("语言包缺失"))
            return false
        }
        if (!m_boot.isInitLanguage()) {
            visible = true
            return false
        }
        return true
    }
    function close() {
        visible = false
        closed()
    }
    function selectedName() {
        return combo.currentIndex >= 0 && combo.currentIndex < nameList.length ? nameList[combo.currentIndex] : ""
    }

    anchors.fill: parent
    color: "transparent"
    visible: false
    z: 100

    Rectangle {
        anchors.fill: parent
        color: "#60000000"
        MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: wheel.accepted = true }

        Rectangle {
            width: 500
            height: 240
            radius: 10
            anchors.centerIn: parent
            color: "white"

            Text {
                x: 24
                y: 16
                visible: !root.isWait
                text: "Please select language"
                font.pixelSize: 16
                font.bold: true
            }
            GComboBox {
                id: combo
                objectName: "languageCombo"
                visible: !root.isWait
                x: 24
                y: 64
                width: parent.width - 48
                height: 36
                translate: false
                model: root.nameList
                onModelChanged: {
                    var current = root.lanset ? String(root.lanset.currentLanguageName()).toLowerCase() : ""
                    var index = 0
                    for (var i = 0; i < root.nameList.length; ++i) {
                        if (String(root.nameList[i]).toLowerCase() === current) {
                            index = i
                            break
                        }
                    }
                    currentIndex = index
                }
            }
            Rectangle {
                visible: !root.isWait
                x: 24
                y: combo.y + combo.height + 8
                width: parent.width - 48
                height: note.implicitHeight + 16
                radius: 4
                color: GColor.y2
                Image { x: 8; y: 10; width: 16; height: 16; source: "qrc:/resource/warning.svg" }
                Text {
                    id: note
                    x: 32
                    y: 8
                    width: parent.width - 40
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    text: "After clicking Confirm to switch the language, the language environment will be set, please wait."
                }
            }
            GMainButton {
                objectName: "confirmButton"
                visible: !root.isWait
                width: 80
                height: 32
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                text: "confirm"
                onClicked: {
                    if (TP.isPendant)
                        root.isWait = true
                    else
                        root.sigSelect(root.selectedName())
                }
            }
            Column {
                visible: root.isWait
                y: 50
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 20
                Image { anchors.horizontalCenter: parent.horizontalCenter; source: "qrc:/resource/world.svg" }
                Text { text: "Setting the language environment, please wait..."; font.pixelSize: 16 }
            }
        }
    }

    Timer {
        id: waitTimer
        interval: 1000
        onTriggered: if (root.visible) root.sigSelect(root.selectedName())
    }
    onIsWaitChanged: if (isWait) waitTimer.start()
}
