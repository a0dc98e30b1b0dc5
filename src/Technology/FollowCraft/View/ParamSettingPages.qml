import QtQuick 2.14
import TPControls 1.0

// The set-up wizard: title with the belt, the five steps, and the ten pages in page-id order.
Rectangle {
    id: wizard
    objectName: "followParamPages"

    property var frame: null
    property int beltIndex: 0
    property int currentId: 0
    readonly property var pageFiles: ["BasicParam", "EncoderResolutionSetting", "ObjHeightCalib",
        "BoundarySettingForLine", "BoundarySettingForCircle", "DetectSettingVision", "DetectSettingVisionPoint",
        "DetectSettingTeachPoints", "DetectSettingSensor", "DetectSettingVisionAndSensor"]
    readonly property var stepTexts: ["基本参数设置", "编码器校准", "工件高度校准", "边界参数设置", "检测参数设置"]
    readonly property int activeStep: currentId <= 2 ? currentId : currentId <= 4 ? 3 : 4

    signal closeClicked()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function valid(id) { return id >= 0 && id < pages.count }
    function page(id) { return valid(id) ? pages.itemAt(id).item : null }
    function description() {
        if (currentId === 6)
            return ": " + qtr("检测参数设置 - 视觉点获取")
        if (currentId === 7)
            return ": " + qtr("检测参数设置 - 示教点获取")
        return ""
    }

    function showPage(id) {
        if (!valid(id))
            return
        currentId = id
    }
    function nextStepCheck(id) {
        if (!valid(id)) {
            console.log("nextStepCheck id  error")
            return
        }
        var p = page(id)
        if (p)
            p.sigbeforeNext()
    }
    function lastStepCheck(id) {
        if (!valid(id)) {
            console.log("lastStepCheck id error")
            return
        }
        var p = page(id)
        if (p)
            p.sigbeforeLast()
    }
    function getPageContent(id) {
        var p = page(id)
        if (!valid(id) || !p) {
            console.log("getPageContent error")
            return []
        }
        p.sigGetUiData()
        return [p.tmp, p.arg, p.modifyed]
    }
    function getPageModify(id) {
        var p = page(id)
        if (!valid(id) || !p) {
            console.warn("getPageModify error id " + id)
            return false
        }
        return p.modifyed
    }

    color: GColor.gray1

    // The title and the steps, made when the wizard first shows, then kept.
    Loader {
        id: header
        width: parent.width
        height: 48 + 8 + 32
        active: wizard.visible || status === Loader.Ready
        sourceComponent: Component {
            Item {
                Rectangle {
                    id: title
                    width: parent.width
                    height: 48
                    color: GColor.grayB3
                    Text {
                        textFormat: Text.PlainText
                        objectName: "followWizardTitle"
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: wizard.qtr("传送带") + wizard.beltIndex + " " + wizard.description()
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        color: GColor.gray8
                    }
                    GButton {
                        objectName: "followWizardClose"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        height: 32
                        autoWidth: true
                        style: styleText
                        text: wizard.qtr("关闭")
                        Image {
                            anchors.right: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            source: "qrc:/resource/close.png"
                        }
                        onClicked: {
                            wizard.record("点击 跟随工艺->关闭子页面")
                            wizard.closeClicked()
                        }
                    }
                }

                Row {
                    id: steps
                    anchors.top: title.bottom
                    anchors.topMargin: 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: -6
                    Repeater {
                        model: wizard.stepTexts.length
                        Image {
                            readonly property string shape: index === 0 ? "first" : index === wizard.stepTexts.length - 1 ? "end" : "mid"
                            width: 148
                            height: 32
                            source: "../resource/step_" + (index === wizard.activeStep ? "active_" : "unactive_") + shape + ".svg"
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: wizard.qtr(wizard.stepTexts[index])
                                font.pixelSize: 14
                                color: index === wizard.activeStep ? GColor.brandColor10 : GColor.gray7
                            }
                        }
                    }
                }
            }
        }
    }

    Item {
        id: stack
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Repeater {
            id: pages
            model: wizard.pageFiles.length
            Loader {
                id: pageLoader
                // Made when first shown, then kept: a page holds the operator's edits.
                readonly property bool wanted: index === wizard.currentId && wizard.visible
                property bool ready: false
                anchors.fill: parent
                // Shown only once it has its id and frame, so that its first showing loads it.
                visible: wanted && ready
                active: wanted || ready
                source: "qrc:/FollowCraft/View/" + wizard.pageFiles[index] + ".qml"
                onLoaded: {
                    item.pageId = index
                    item.tmp = {}
                    item.lastTmp = {}
                    item.frame = Qt.binding(function() { return wizard.frame })
                    ready = true
                }
                onVisibleChanged: {
                    if (!visible && wizard.frame) {
                        wizard.frame.passNext = true
                        wizard.frame.passLast = true
                    }
                }
                // A wizard page asks the frame for a sub-page (the points page's camera set-up).
                Connections {
                    target: pageLoader.item
                    ignoreUnknownSignals: true
                    function onSigOpenSubPage(id) { if (wizard.frame) wizard.frame.showSubPage(id) }
                }
            }
        }
    }
}
