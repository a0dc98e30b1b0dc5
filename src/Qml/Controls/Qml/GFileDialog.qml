import QtQuick 2.14
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4 as S1
import TPTemplates 2.14 as TPT
import TPControls 1.0
import "FilePaths.js" as FilePaths
import "qrc:/Qml/Platform.js" as Platform

// File or folder chooser for import and export, as a panel along the window's right edge.
TPT.GFileDialog {
    id: root

    property string fileFolderPath
    property string fullFilePathName
    property string createFolder
    readonly property int urlRole: 263

    function resolveIndex(index) {
        if (!model || !index.valid)
            return
        var url = String(model.data(index, urlRole))
        var r = FilePaths.resolve(url, isFileDir(index), Platform.pendant)
        fileFolderPath = r.fileFolderPath
        createFolder = r.createFolder
        if (r.fullFilePathName !== undefined)
            fullFilePathName = r.fullFilePathName
    }

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    z: 1000
    Component.onCompleted: if (typeof winRect !== "undefined" && winRect) parent = winRect
    onSigRootPath: tree.rootIndex = getRootIndex()

    Rectangle {
        anchors.fill: parent
        color: "#60000000"
        MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: wheel.accepted = true }
    }

    Rectangle {
        id: panel
        width: 600
        height: parent.height
        anchors.right: parent.right
        radius: 8
        color: "white"
        border.color: GColor.gray5

        Text {
            x: 16
            y: 16
            text: root.title !== "" ? root.title : TR.qtr("选择文件")   // the page names what it asks for
            font.pixelSize: 16
            font.weight: Font.Medium
            color: GColor.gray8
        }
        GCloseButton {
            anchors.right: parent.right
            anchors.top: parent.top
            onClicked: { root.close(); root.finished(-2) }
        }

        C1.TreeView {
            id: tree
            objectName: "tree"
            x: 16
            y: 16 + 22 + 16
            width: parent.width - 32
            height: parent.height - y - bottomBar.height - 8
            model: root.model
            headerVisible: true
            frameVisible: false
            onClicked: root.resolveIndex(index)
            onDoubleClicked: isExpanded(index) ? collapse(index) : expand(index)

            C1.TableViewColumn { role: "fileName"; title: TR.qtr("名称"); width: 350 }
            C1.TableViewColumn { role: "fileType"; title: TR.qtr("类型"); width: 218 }

            headerDelegate: Rectangle {
                height: 36
                color: styleData.column === 0 ? GColor.gray3 : GColor.gray4
                Rectangle { visible: styleData.column === 1; width: 2; height: parent.height; color: "white" }
                Text {
                    anchors.centerIn: parent
                    text: styleData.value
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: GColor.gray8
                }
            }
            rowDelegate: Rectangle {
                height: 40
                color: styleData.selected ? GColor.b2 : "transparent"
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: GColor.gray3 }
            }
            itemDelegate: Item {
                Row {
                    x: styleData.column === 0 ? 16 : 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Image {
                        visible: styleData.column === 0
                        width: 16
                        height: 16
                        source: root.model && root.isFileDir(styleData.index) ? "qrc:/Resource/folder.png"
                                                                               : "qrc:/Resource/file.png"
                    }
                    Text {
                        // Names as the drive holds them: never taken as styling, and ended
                        // with an ellipsis inside their own column (the cell is the row's parent).
                        textFormat: Text.PlainText
                        width: Math.min(implicitWidth, parent.parent.width - parent.x
                                        - (styleData.column === 0 ? 22 : 26) - 8)
                        text: styleData.column === 0 ? styleData.value
                            : (root.model && root.isFileDir(styleData.index) ? TR.qtr("文件夹") : root.fileType(styleData.index))
                        font.pixelSize: 16
                        color: styleData.column === 0 ? GColor.gray8 : GColor.gray7
                        elide: Text.ElideRight
                    }
                    Image {
                        visible: styleData.column === 1 && styleData.selected && root.model && !root.isFileDir(styleData.index)
                        width: 20
                        height: 20
                        source: "qrc:/Resource/file_selected.png"
                    }
                }
            }
            style: S1.TreeViewStyle {
                indentation: 20
                branchDelegate: Image {
                    width: 16
                    height: 16
                    source: "qrc:/Resource/down.png"
                    rotation: styleData.isExpanded ? 0 : -90
                }
                scrollBarBackground: Rectangle { implicitWidth: 24; implicitHeight: 24; color: GColor.bGray2 }
                handle: Rectangle {
                    implicitWidth: 16
                    implicitHeight: 16
                    radius: 8
                    color: styleData.pressed ? GColor.bGray7 : styleData.hovered ? GColor.bGray1 : GColor.bGray4
                }
                incrementControl: Rectangle {
                    implicitWidth: 24; implicitHeight: 24; color: GColor.bGray2
                    Image { anchors.centerIn: parent; source: "qrc:/Resource/down.png"; rotation: styleData.horizontal ? -90 : 0 }
                }
                decrementControl: Rectangle {
                    implicitWidth: 24; implicitHeight: 24; color: GColor.bGray2
                    Image { anchors.centerIn: parent; source: "qrc:/Resource/up.png"; rotation: styleData.horizontal ? -90 : 0 }
                }
            }
        }

        Rectangle {
            id: bottomBar
            width: parent.width
            height: 48
            anchors.bottom: parent.bottom
            radius: 8
            color: GColor.gray4
            GTextButton2 {
                objectName: "newFolderButton"
                visible: root.dialogType === 1
                x: 24
                y: 8
                width: 120
                height: 32
                text: TR.qtr("新建文件夹")
                icon.source: "qrc:/Resource/newFolder.png"
                onClicked: newFolder.openWith(TR.qtr("新建文件夹"), TR.qtr("文件夹名称:"), "", 10, "")
            }
            GMainButton {
                id: okButton
                objectName: "okButton"
                width: 80
                height: 32
                y: 8
                anchors.right: parent.right
                anchors.rightMargin: 16
                text: TR.qtr("确定")
                onClicked: {
                    // A folder chooser with no row chosen takes the folder it shows (a stick's
                    // root, or an empty stick).
                    if (root.dialogType === 1 && root.fileFolderPath === "" && root.rootPath !== "")
                        root.fileFolderPath = root.rootPath.replace(/\/+$/, "") + "/"
                    root.close()
                    root.finished(0)
                }
            }
            GSecondaryButton {
                objectName: "cancelButton"
                width: 80
                height: 32
                y: 8
                anchors.right: okButton.left
                anchors.rightMargin: 12
                text: TR.qtr("取消")
                onClicked: { root.close(); root.finished(-2) }
            }
        }
    }

    GSimpleEditDialog {
        id: newFolder
        editWidth: 300
        onClosed: if (btnId === btnType_Ok) root.createNewFolder(root.createFolder + value)
    }
}
