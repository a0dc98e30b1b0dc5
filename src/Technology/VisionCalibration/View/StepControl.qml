import QtQuick 2.14
import TPControls 1.0

// The calibration wizard: seven pages under six step labels (camera, mounting, method, base
// points, nine points with their data table, result).  Every page change saves the whole
// configuration to the controller; the last page applies it.  A save the controller did not
// take keeps the operator on the page (the reason is on the message bar and in the tip).
Rectangle {
    id: root
    color: GColor.gray1

    property string title
    property int currentStep: 0
    readonly property int pageCount: 7
    readonly property var stepTitles: ["相机基本参数", "相机安装方式", "标定方式", "基准点示教", "九点示教", "标定结果"]
    readonly property var pageFiles: ["CameraParams.qml", "CameraInstallMethod.qml", "CalibrationMethod.qml",
        "DatumPoints.qml", "NinePoints.qml", "NinePointsParams.qml", "CalibrationResult.qml"]

    signal sigGoBack()
    signal sigApply()

    function setCurrentStep(step) {
        currentStep = Math.max(0, Math.min(pageCount - 1, step))
    }
    // Label i is lit on page i; the nine-point label also on the data table, the result
    // label only on the result page.
    function stepLit(i) {
        if (i === 4)
            return currentStep === 4 || currentStep === 5
        if (i === 5)
            return currentStep === 6
        return i === currentStep
    }

    MouseArea { anchors.fill: parent }

    // What the wizard shows is made when it first opens, then kept: most visits to the page
    // never open it.
    Loader {
        objectName: "wizardParts"
        anchors.fill: parent
        active: root.visible || status === Loader.Ready
        sourceComponent: Component {
            Item {
                Rectangle {
                    id: titleBar
                    width: parent.width
                    height: 48
                    color: GColor.grayB5
                    Text {
                        textFormat: Text.PlainText
                        objectName: "wizardTitle"
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.title
                        font.pixelSize: 16
                        color: GColor.gray8
                    }
                    GButtonIcon {
                        objectName: "wizardCloseButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 32
                        anchors.verticalCenter: parent.verticalCenter
                        width: 80
                        height: 36
                        style: 4
                        iconW: 20
                        iconH: 20
                        iconSource: "../resource/close.svg"
                        text: TR.qtr("关闭")
                        onClicked: {
                            _log.recordOperation(TR.qtr("点击 视觉标定->标定流程->关闭"))
                            root.sigGoBack()
                        }
                    }
                }

                Row {
                    id: stepBar
                    x: 16
                    y: 60
                    spacing: 4
                    Repeater {
                        model: root.stepTitles.length
                        Item {
                            width: 124
                            height: 32
                            readonly property bool lit: root.stepLit(index)
                            readonly property string piece: index === 0 ? "start" : index === root.stepTitles.length - 1 ? "end" : "mid"
                            Image {
                                anchors.fill: parent
                                source: "../../resource/" + parent.piece + (parent.lit ? "_selected.svg" : "_unselected.svg")
                                sourceSize: Qt.size(124, 32)
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "stepLabel" + index
                                anchors.centerIn: parent
                                width: 100
                                horizontalAlignment: Text.AlignHCenter
                                text: TR.qtr(root.stepTitles[index])
                                font.pixelSize: 14
                                maximumLineCount: 2
                                wrapMode: Text.WordWrap
                                elide: Text.ElideRight
                                color: parent.lit ? GColor.brandColor10 : GColor.gray7
                            }
                        }
                    }
                }

                Item {
                    id: content
                    objectName: "wizardContent"
                    y: 92
                    width: parent.width
                    height: parent.height - 92 - 50
                    clip: true
                    Repeater {
                        model: root.pageFiles.length
                        Loader {
                            objectName: "wizardPage" + index
                            anchors.fill: parent
                            source: root.pageFiles[index]
                            visible: root.visible && index === root.currentStep
                            // Made when first shown, then kept; each page reads its data when shown.
                            active: visible || status === Loader.Ready
                        }
                    }
                }

                Rectangle { anchors.bottom: parent.bottom; anchors.bottomMargin: 48; width: parent.width; height: 2; color: GColor.gray3 }

                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 40
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    spacing: 12
                    GButton {
                        objectName: "previousButton"
                        height: 32
                        autoWidth: true
                        fontSize: 14
                        text: TR.qtr("上一步")
                        onClicked: {
                            _log.recordOperation(TR.qtr("点击 视觉标定->标定流程->上一步"))
                            if (root.currentStep === 0) {
                                root.visible = false
                                return
                            }
                            if (root.currentStep !== 6 && _calib.writeAllCalibConfig() !== 0)
                                return
                            root.setCurrentStep(root.currentStep - 1)
                        }
                    }
                    GButton {
                        objectName: "nextButton"
                        height: 32
                        autoWidth: true
                        fontSize: 14
                        visible: root.currentStep <= 4
                        text: TR.qtr("下一步")
                        onClicked: {
                            _log.recordOperation(TR.qtr("点击 视觉标定->标定流程->下一步"))
                            if (_calib.writeAllCalibConfig() !== 0)
                                return
                            root.setCurrentStep(root.currentStep + 1)
                        }
                    }
                    GButton {
                        objectName: "computeButton"
                        height: 32
                        autoWidth: true
                        fontSize: 14
                        style: 1
                        visible: root.currentStep === 5
                        text: TR.qtr("标定计算")
                        onClicked: {
                            _log.recordOperation(TR.qtr("点击 视觉标定->标定流程->标定计算"))
                            if (_calib.calClaibResult() === 0)
                                root.setCurrentStep(6)
                        }
                    }
                    GButton {
                        objectName: "applyButton"
                        width: 80
                        height: 32
                        fontSize: 14
                        style: 1
                        visible: root.currentStep === 6
                        text: TR.qtr("应用")
                        onClicked: {
                            _log.recordOperation(TR.qtr("点击 视觉标定->标定流程->应用"))
                            if (_calib.writeAllCalibConfig() !== 0)
                                return
                            root.sigApply()
                            root.visible = false
                        }
                    }
                }
            }
        }
    }
}
