pragma Singleton
import QtQuick 2.14

// The shell's shared signals and state, imported by the pages as "Singleton".
QtObject {
    enum CtrlAuthority {
        TEACHPAD = 0,
        OSTRELLE = 1,
        RMT_ETHERNET = 2,
        RMT_IO = 3,
        RMT_MODBUS = 4,
        RMT_IO_AUTO = 5,
        NOCTRL = 6
    }

    signal sigCurWindowChanged(string name)
    signal sigSwitchWindow(var name, var arg)
    signal sigEveryThing(var type, var arg, var from, var to)
    signal sigWaiting(var info)
    signal sigWaitingUndelay(var info)
    signal sigWaitingTimout(var info, var timeout)

    property var curCtrlAuthority: 0 // TEACHPAD
    property string curWindowName: "Unkonw"
    // TR leaves the root context before this singleton at shutdown.
    readonly property string editorWindowName: typeof TR !== "undefined" && TR ? TR.qtr("编程") : "编程"

    onCurWindowNameChanged: sigCurWindowChanged(curWindowName)
}
