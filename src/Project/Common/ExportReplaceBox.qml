import QtQuick 2.14
import TPControls 1.0

// Asked before an export replaces a file of the same name in the chosen folder, as an import
// asks before it replaces the controller's file.  OK hands the remembered folder on.
GMessageBox {
    id: box
    property string folder: ""
    signal confirmed(string folder)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function ask(folder, name) {
        box.folder = folder
        openWith(qtr("提示"), qtr("所选文件夹中已有同名文件，继续导出会覆盖它，是否继续?"), name, level_Warning, type_Ok)
    }

    onClosed: {
        if (btnId === ok_Btn)
            confirmed(folder)
        folder = ""
    }
}
