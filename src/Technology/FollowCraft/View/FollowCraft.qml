import QtQuick 2.14
import TPControls 1.0

// The conveyor-tracking page: title bar, home page, the set-up wizard over it, the operation
// bar with the step and save buttons, and the sub-pages (accuracy, monitoring, master/slave,
// camera link) over everything.
Rectangle {
    id: followCraft
    objectName: "followCraftPage"

    enum PageId {
        BasicParam = 0, EncoderResolutionSetting = 1, ObjHeightCalib = 2, BoundarySettingForLine = 3,
        BoundarySettingForCircle = 4, DetectSettingVision = 5, DetectSettingVisionPoints = 6,
        DetectSettingTeachPoins = 7, DetectSettingSensor = 8, DetectSettingVisionAndSensor = 9, Main = 10
    }
    // The page ids by name, for the functions below and the pages.
    readonly property QtObject pid: QtObject {
        readonly property int basicParam: 0
        readonly property int encoderResolutionSetting: 1
        readonly property int objHeightCalib: 2
        readonly property int boundarySettingForLine: 3
        readonly property int boundarySettingForCircle: 4
        readonly property int detectSettingVision: 5
        readonly property int detectSettingVisionPoints: 6
        readonly property int detectSettingTeachPoins: 7
        readonly property int detectSettingSensor: 8
        readonly property int detectSettingVisionAndSensor: 9
        readonly property int main: 10
    }
    readonly property var subPageFiles: ["AccuracyVerification", "MonitorFollowCondition", "MasterControl",
        "SlaveControl", "VisionCommunication"]

    property alias currentPage: followInner.currentPage
    property alias passNext: followInner.passNext
    property alias passLast: followInner.passLast
    readonly property bool hasFollow: typeof _follow !== "undefined" && _follow !== null

    signal sigSave(int id)
    signal sigCancelSave(int id)
    signal sigGoBack()

    QtObject {
        id: followInner
        property int currentPage: 10
        property int shownPage: 10      // the page last shown, until pageChanged()
        property int beltIndex: followCraft.hasFollow ? _follow.beltIndex : 0
        property int beltType: followCraft.hasFollow ? _follow.beltType : 0
        property int detectType: followCraft.hasFollow ? _follow.detectType : 0
        property int dataType: followCraft.hasFollow ? _follow.dataType : 0
        property bool isSlave: followCraft.hasFollow ? _follow.isSlave : false
        property bool isOpenMasterSlave: followCraft.hasFollow ? _follow.isOpenMasterSlave : false
        property bool authority: followCraft.hasFollow ? _follow.authority : false
        property bool passNext: true
        property bool passLast: true
        readonly property bool isFinish: currentPage === followCraft.pid.detectSettingTeachPoins
                                         || currentPage === followCraft.pid.detectSettingSensor
        property int lastSaveResult: 0
        onCurrentPageChanged: followCraft.pageChanged()
    }
    // The rights are read again on every controller event that can change them.
    Connections {
        target: followCraft.hasFollow ? _follow : null
        ignoreUnknownSignals: true
        function onSigAuthorityChanged() { followInner.authority = _follow.authority }
    }

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }

    // Sends a page's data; from: 0 save button, 1 step back, 2 step forward.
    function saveData(id, data, arg, hint, from) {
        var type = -1
        switch (id) {
        case pid.basicParam: type = 0; break
        case pid.boundarySettingForLine:
            if (arg === 0) type = 1
            else if (arg === 1) type = 2
            break
        case pid.boundarySettingForCircle: type = 3; break
        case pid.detectSettingVision: type = 4; break
        case pid.objHeightCalib: type = 5; break
        case pid.encoderResolutionSetting: type = 6; break
        case pid.detectSettingSensor: type = 7; break
        case pid.detectSettingVisionAndSensor: type = 8; break
        case pid.detectSettingVisionPoints: type = 9; break
        case pid.detectSettingTeachPoins: type = 10; break
        case pid.main: type = 12; break
        }
        if (type < 0 || !hasFollow) {
            followInner.lastSaveResult = -1
            return -1
        }
        var rt = _follow.setParam(type, data, hint)
        if (id === pid.detectSettingSensor || id === pid.detectSettingTeachPoins) {
            rt = rt === 0 ? 0 : -1
            if (rt === 0 && from === 2)
                followInner.currentPage = pid.main
        }
        followInner.lastSaveResult = rt
        return rt
    }
    function autoSave(from) {
        if (!wizard.item)
            return
        var content = wizard.item.getPageContent(followInner.currentPage)
        if (content.length !== 3)
            return
        if (saveData(followInner.currentPage, content[0], content[1], content[2], from) < 0)
            console.log("自动保存失败")
    }
    function nextStep() {
        if (!followInner.passNext) {
            console.warn("passNext false")
            return
        }
        var from = followInner.currentPage
        autoSave(2)
        if (followInner.currentPage !== from)
            return        // the finishing pages went home with their save
        var to = from
        switch (from) {
        case pid.basicParam: to = pid.encoderResolutionSetting; break
        case pid.encoderResolutionSetting: to = pid.objHeightCalib; break
        case pid.objHeightCalib:
            to = followInner.beltType === 0 ? pid.boundarySettingForLine : pid.boundarySettingForCircle
            break
        case pid.boundarySettingForLine:
        case pid.boundarySettingForCircle:
            to = followInner.detectType === 1 ? pid.detectSettingSensor
               : followInner.detectType === 2 ? pid.detectSettingVisionAndSensor : pid.detectSettingVision
            break
        case pid.detectSettingVision:
        case pid.detectSettingVisionAndSensor: to = pid.detectSettingVisionPoints; break
        case pid.detectSettingVisionPoints: to = pid.detectSettingTeachPoins; break
        case pid.detectSettingTeachPoins:
        case pid.detectSettingSensor: to = pid.main; break
        }
        followInner.currentPage = to
    }
    function lastStep(isSave) {
        if (!followInner.passLast) {
            console.warn("passLast false")
            return
        }
        if (isSave)
            autoSave(1)
        var from = followInner.currentPage
        var to = from
        switch (from) {
        case pid.basicParam: to = pid.main; break
        case pid.encoderResolutionSetting: to = pid.basicParam; break
        case pid.objHeightCalib: to = pid.encoderResolutionSetting; break
        case pid.boundarySettingForLine:
        case pid.boundarySettingForCircle: to = pid.objHeightCalib; break
        case pid.detectSettingVision:
        case pid.detectSettingSensor:
        case pid.detectSettingVisionAndSensor:
            to = followInner.beltType === 0 ? pid.boundarySettingForLine : pid.boundarySettingForCircle
            break
        case pid.detectSettingVisionPoints:
            to = (followInner.detectType === 0 || followInner.detectType === 3) ? pid.detectSettingVision
                                                                                : pid.detectSettingVisionAndSensor
            break
        case pid.detectSettingTeachPoins: to = pid.detectSettingVisionPoints; break
        }
        followInner.currentPage = to
    }
    function pageChanged() {
        // Whatever a wizard page left unsaved (its combo boxes write the belt at once, a
        // refused save leaves its values) goes with it: the next page and every later save
        // start from what was last read or saved.
        if (followInner.shownPage !== pid.main && hasFollow)
            _follow.discardUnsaved()
        followInner.shownPage = followInner.currentPage
        if (followInner.currentPage === pid.main) {
            wizard.visible = false
            becameVisible()
        } else {
            wizard.active = true
            wizard.item.showPage(followInner.currentPage)
            wizard.visible = true
        }
    }
    // The body may let go of the page while it is not shown: not while the wizard, a
    // sub-page or the save question is open.
    function holdsUnsavedWork() {
        return followInner.currentPage !== pid.main || subArea.visible || confirmBox.shown
    }
    function refreshHome() {
        home.refreshBasic()
        home.refreshComp()
        home.refreshMasterSlave()
    }
    function becameVisible() {
        if (hasFollow)
            _follow.loadParam()
        refreshHome()
        subArea.visible = false
    }
    function showSubPage(id) {
        if (id < 0 || id >= subPageFiles.length)
            return
        subLoader.source = "qrc:/FollowCraft/View/" + subPageFiles[id] + ".qml"
        subArea.visible = true
    }
    function closeSubPage(id) { subArea.visible = false }

    width: parent && parent.width > 0 ? parent.width : 800
    height: parent && parent.height > 0 ? parent.height : 480
    color: GColor.gray1
    onVisibleChanged: if (visible) becameVisible()
    Component.onCompleted: if (visible) becameVisible()

    Rectangle {
        id: titleBar
        width: parent.width
        height: 48
        color: GColor.grayB5
        GButton {
            objectName: "followBack"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 32
            autoWidth: true
            style: styleText
            fontSize: 16
            textMargin: 32
            textMarginRight: 8
            text: followCraft.qtr("跟随工艺")
            Image {
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                source: "qrc:/resource/left_arrow.png"
            }
            onClicked: {
                followCraft.record("点击 跟随工艺->返回")
                followCraft.sigGoBack()
            }
        }
    }

    FollowMain {
        id: home
        objectName: "followMain"
        frame: followCraft
        pageId: 10
        anchors.top: titleBar.bottom
        anchors.bottom: opBar.top
        width: parent.width
    }

    // The set-up wizard, made when it first shows, then kept: most visits never open it.
    Loader {
        id: wizard
        z: 1
        visible: false
        active: false
        anchors.top: parent.top
        anchors.bottom: opBar.top
        width: parent.width
        sourceComponent: Component {
            ParamSettingPages {
                frame: followCraft
                beltIndex: followInner.beltIndex
                onCloseClicked: followInner.currentPage = followCraft.pid.main
            }
        }
    }

    Rectangle {
        id: opBar
        objectName: "followOperationBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 50
        color: GColor.gray1
        z: 1
        Rectangle { width: parent.width; height: 2; color: GColor.gray3 }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            spacing: 20
            enabled: visible && followInner.authority
            // The wizard's steps, made with it.
            Loader {
                visible: wizard.visible
                active: wizard.status === Loader.Ready
                sourceComponent: Component {
                    Row {
                        spacing: buttons.spacing
                        GButton {
                            objectName: "followLastStep"
                            height: 32
                            width: 96
                            text: followCraft.qtr("上一步")
                            onClicked: {
                                followCraft.record("点击 跟随工艺->上一步")
                                if (wizard.item.getPageModify(followInner.currentPage)) {
                                    confirmBox.open()
                                } else {
                                    wizard.item.lastStepCheck(followInner.currentPage)
                                    followCraft.lastStep(false)
                                }
                            }
                        }
                        GButton {
                            objectName: "followNextStep"
                            visible: !followInner.isFinish
                            height: 32
                            width: 96
                            text: followCraft.qtr("下一步")
                            onClicked: {
                                followCraft.record("点击 跟随工艺->下一步")
                                wizard.item.nextStepCheck(followInner.currentPage)
                                followCraft.nextStep()
                            }
                        }
                    }
                }
            }
            GButton {
                objectName: "followSave"
                readonly property string label: followInner.isFinish ? "完成" : "保存"
                height: 32
                width: 96
                style: styleMain
                text: followCraft.qtr(label)
                onClicked: {
                    followCraft.record("点击 跟随工艺->" + label)
                    var page = followInner.currentPage
                    followInner.lastSaveResult = -1
                    followCraft.sigSave(page)
                    if (followInner.isFinish && followInner.lastSaveResult === 0
                            && (page === followCraft.pid.detectSettingSensor
                                || page === followCraft.pid.detectSettingTeachPoins))
                        followInner.currentPage = followCraft.pid.main
                    else if (followInner.currentPage === followCraft.pid.main && followInner.lastSaveResult === 0) {
                        if (followCraft.hasFollow)
                            _follow.loadParam()
                        followCraft.refreshHome()
                    }
                }
            }
        }
    }

    // Over the whole page while a sub-page is open, so nothing below takes input.
    MouseArea {
        id: subArea
        objectName: "followSubPages"
        anchors.fill: parent
        z: 2
        visible: false
        Rectangle { anchors.fill: parent; color: GColor.gray1 }
        Loader {
            id: subLoader
            objectName: "followSubLoader"
            anchors.fill: parent
            active: subArea.visible
            onLoaded: if (item.hasOwnProperty("frame")) item.frame = followCraft
        }
        // Every sub-page closes with sigClose(); one may open another (the points page's
        // camera set-up does so from the wizard).
        Connections {
            target: subLoader.item
            ignoreUnknownSignals: true
            function onSigClose() { followCraft.closeSubPage(-1) }
            function onSigOpenSubPage(id) { followCraft.showSubPage(id) }
        }
    }

    // The save question, made when it is first asked.
    Loader {
        id: confirmBox
        readonly property bool shown: item !== null && item.visible
        function open() {
            active = true
            item.open()
        }
        active: false
        sourceComponent: Component {
            GMessageBox {
                objectName: "followConfirmBox"
                z: 3
                title: followCraft.qtr("提示")
                content1: followCraft.qtr("当前页面数据存在修改,是否保存?")
                level: level_Warning
                type: type_Ok
                onClosed: {
                    wizard.item.lastStepCheck(followInner.currentPage)
                    if (btnId === cancel_Btn) {
                        followCraft.sigCancelSave(followInner.currentPage)
                        // Also when the page cannot be left: memory matches the refilled fields.
                        if (followCraft.hasFollow)
                            _follow.discardUnsaved()
                        followCraft.lastStep(false)
                    } else {
                        followCraft.lastStep(true)
                    }
                }
            }
        }
    }
}
