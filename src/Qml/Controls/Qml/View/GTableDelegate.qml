import QtQuick 2.14
import TPTemplates 1.0 as TPV

// Cell delegates of the table, chosen by the role of each cell's column.
TPV.GTableDelegateChooser {
    TPV.GTableDelegateChoice { roleValue: "Text"; GTextDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "TruncateText"; GTruncateTextDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "TextField"; GTextFieldDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "Image"; GImageDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "IconButton"; GIconButtonDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "Switch"; GSwitchDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "ConnectStatus"; GConnectStatusDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "CheckBox"; GCheckBoxDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "Check"; GCheckBoxDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "ColorText"; GColorTextDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "IOStatus"; GIOStatusDelegate {} }
    TPV.GTableDelegateChoice { roleValue: "ComboBox"; GComboBoxDelegate {} }
}
