import QtQuick 2.14
import TPControls 1.0

GBasicDelegate {
    id: cell
    // Read here: inside the combo box `model` is the combo box's own.
    readonly property var entries: model.edit ? model.edit : []
    readonly property int current: typeof model.display === "number" ? model.display : -1
    function store(index) {
        if (index !== model.display)
            model.display = index
    }
    onClick: box.popup.open()
    GComboBox {
        id: box
        x: 12
        y: 6
        width: cell.width - 24
        height: cell.height - 12
        editable: false
        model: cell.entries
        currentIndex: cell.current
        onActivated: cell.store(index)
    }
}
