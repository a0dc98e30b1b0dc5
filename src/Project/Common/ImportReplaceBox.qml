import QtQuick 2.14
import TPControls 1.0

// Asked before an import replaces the controller's file of the same name, as the project
// manager asks for projects; the unsaved edits of an open tab of that file are named too,
// since they go with it.  OK hands the remembered path on.
GMessageBox {
    id: box
    property string path: ""
    signal confirmed(string path)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    // The file name of a local path, as the controller's file list names it.
    function fileOf(path) { return String(path).replace(/^.*[\\\/]/, "") }
    function ask(path, unsaved) {
        box.path = path
        openWith(qtr("提示"), qtr("存在同名文件，继续导入会覆盖控制器中的原有文件，是否继续?"),
                 unsaved ? qtr("该文件有未保存的修改，继续导入将丢失这些修改") : "", level_Warning, type_Ok)
    }

    onClosed: {
        if (btnId === ok_Btn)
            confirmed(path)
        path = ""
    }
}
