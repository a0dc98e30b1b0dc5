import QtQuick 2.14
import TPTemplates 1.0 as TPV

// Cell delegates of the list; a column whose role matches no other choice gets the text cell.
TPV.GTableDelegateChooser {
    TPV.GTableDelegateChoice { GListTextDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "Check"; GListCheckDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "TextField"; GListTextFieldDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "Image"; GListImageDelegate {} }
}
