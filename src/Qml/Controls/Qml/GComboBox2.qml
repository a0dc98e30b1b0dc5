import QtQuick 2.14

// Drop-down list with untranslated entries, an optional picture per entry and a pop-up as
// wide as the box.
ComboBoxBase {
    translate: false
    popupAsWide: true
}
