import QtQuick 2.14
import "../Pictures.js" as Pictures

GBasicDelegate {
    id: cell
    Image {
        anchors.centerIn: parent
        source: Pictures.pick(model.decoration, cell.hover, cell.press)
    }
}
