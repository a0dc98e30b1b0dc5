import QtQuick 2.14

// Drop-down list whose entries (Chinese source texts) are shown translated.
ComboBoxBase {
    translate: true
}
