import QtQuick 2.14
import TPControls 1.0

// Home page of the vision calibration: pick one of the sixteen calibration coordinate
// systems, see its camera, mounting and the controller's accuracy figures, and open the
// calibration wizard on it.  Everything shown is reloaded from the controller on each visit.
Rectangle {
    id: root
    objectName: "visionCalibrationPage"
    width: 800
    height: 480
    color: GColor.gray1

    signal sigGoBack()

    readonly property var resultTitles: ["X方向平均误差", "Y方向平均误差", "X方向最大误差", "Y方向最大误差",
        "X方向单位像素尺寸", "Y方向单位像素尺寸", "标定工具X方向偏差", "标定工具Y方向偏差"]
    property var resultValues: ["0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000"]
    property string cameraName: TR.qtr("未定义")
    property string installText: TR.qtr("未定义")

    // What memory holds (getCalibCfgState): -1 the controller's file could not be read, so
    // the wizard stays closed and nothing is sent; 1 the controller has no file yet; 2 the
    // controller was offline at the last visit (read again before the wizard opens).
    property int cfgState: 0

    function refresh() {
        var rt = _calib.readAllCalibConfig()
        cfgState = _calib.getCalibCfgState()
        if (rt !== 0)
            return
        _calib.setCurCoordNo(coordBox.currentIndex)
        cameraName = _calib.getCameraName()
        installText = _calib.getCameraInstallDescription(_calib.getCameraInstallMethod())
        var values = _calib.getCalibResult()
        if (values.length === _calib.getCalibResultParamsCount() && values.length === resultTitles.length)
            resultValues = values
    }

    // The body may let go of the page while it is not shown: not while the wizard is open.
    function holdsUnsavedWork() { return wizard.visible }

    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    // The controller's file may change while the link is down: memory read before the drop
    // is not the controller's any more, and the wizard reads again before it opens.  (The
    // shell's link state; a page shown without the shell has none.)
    Connections {
        target: typeof _state !== "undefined" ? _state : null
        ignoreUnknownSignals: true
        function onSigConnectStsChanged(connected) {
            if (connected)
                return
            _calib.forgetControllerFile()
            root.cfgState = _calib.getCalibCfgState()
        }
    }

    // Clicks never reach the pages below.
    MouseArea { anchors.fill: parent }

    Rectangle {
        id: titleBar
        width: parent.width
        height: 48
        color: GColor.grayB5
        GButtonIcon {
            objectName: "homeBackButton"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            height: 40
            autoWidth: true
            style: 4
            iconW: 20
            iconH: 20
            iconSource: "../resource/arrow_left.svg"
            text: TR.qtr("视觉标定")
            fontSize: 16
            leftRadius: false
            rightRadius: false
            onClicked: root.sigGoBack()
        }
    }

    GComboBox {
        id: coordBox
        objectName: "coordBox"
        x: 17
        y: 60
        width: 160
        height: 32
        translate: false
        model: {
            var items = []
            for (var i = 0; i < 16; ++i)
                items.push(TR.qtr("视觉坐标系") + i)
            return items
        }
        // The proxy keeps the choice over the page's own life.
        currentIndex: _calib.getCurCoordNo()
        onActivated: root.refresh()
    }

    Rectangle { y: 106; width: parent.width; height: 1; color: GColor.gray3 }

    Row {
        x: 17
        y: 122
        spacing: 48
        Row {
            spacing: 8
            Text { text: TR.qtr("相机名:"); font.pixelSize: 16; color: GColor.gray8 }
            Text { textFormat: Text.PlainText; objectName: "cameraNameText"; text: root.cameraName; font.pixelSize: 16; color: GColor.gray8 }
        }
        Row {
            spacing: 8
            Text { text: TR.qtr("相机安装方式:"); font.pixelSize: 16; color: GColor.gray8 }
            Text { textFormat: Text.PlainText; objectName: "installMethodText"; text: root.installText; font.pixelSize: 16; color: GColor.gray8 }
        }
    }

    CalibResultGrid {
        objectName: "homeResultGrid"
        x: 17
        y: 164
        columnSpacing: 36
        titles: root.resultTitles
        values: root.resultValues
    }

    Rectangle { anchors.bottom: parent.bottom; anchors.bottomMargin: 48; width: parent.width; height: 2; color: GColor.gray3 }

    Text {
        textFormat: Text.PlainText
        objectName: "cfgStateText"
        x: 17
        anchors.bottom: parent.bottom
        height: 48
        width: 560
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        font.pixelSize: 14
        color: root.cfgState < 0 ? GColor.r10 : GColor.gray7
        visible: text !== ""
        text: root.cfgState < 0 ? TR.qtr("未能读取控制器上的视觉标定配置文件，请检查与控制器的连接后重试")
            : root.cfgState === 1 ? TR.qtr("控制器上没有视觉标定配置文件，保存时将新建") : ""
    }

    GButton {
        objectName: "openWizardButton"
        anchors.right: parent.right
        anchors.rightMargin: 40
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        height: 32
        autoWidth: true
        style: 1
        fontSize: 14
        text: TR.qtr("视觉标定")
        onClicked: {
            _log.recordOperation(TR.qtr("点击 视觉标定->打开设置页面->") + coordBox.currentText)
            if (!_calib.checkAuthority())
                return
            // The wizard saves on every step: it works only on the controller's own copy
            // (0) or on a controller without a file (1).  Not read, or last seen offline:
            // read it now.
            if (root.cfgState !== 0 && root.cfgState !== 1) {
                root.refresh()
                if (root.cfgState !== 0 && root.cfgState !== 1)
                    return
            }
            wizard.setCurrentStep(0)
            wizard.title = coordBox.displayText
            wizard.visible = true
        }
    }

    StepControl {
        id: wizard
        objectName: "calibWizard"
        anchors.fill: parent
        z: 1
        visible: false
        onSigGoBack: {
            wizard.visible = false
            root.sigGoBack()
        }
        onSigApply: root.refresh()
    }
}
