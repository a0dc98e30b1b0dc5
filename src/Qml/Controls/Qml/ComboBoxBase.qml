import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

// Shared body of the two combo boxes; `translate` runs the entries through TR.qtr and
// `imageModel` puts one picture before each entry.
T.ComboBox {
    id: control

    property real maxHeight: 200
    property real rightEdgeSpacing: 1000
    property bool translate: true
    property var imageModel: []
    property bool popupAsWide: false
    // Entries shown under another text (a page's own placeholder values), by entry.
    property var shownAs: ({})

    function shownText(t) {
        var s = shownAs[t]
        if (s !== undefined)
            return s
        return translate ? TR.qtr(t) : t
    }
    function entryText(i) { return shownText(control.textAt(i)) }

    implicitWidth: 148
    implicitHeight: 36
    font.pixelSize: 14
    hoverEnabled: !Platform.pendant
    focusPolicy: Qt.NoFocus
    displayText: shownText(currentText)
    readonly property bool hoverShown: hovered && !Platform.pendant

    delegate: T.ItemDelegate {
        id: entry
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 32
        leftPadding: 10
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        contentItem: Row {
            spacing: 4
            Image {
                visible: control.imageModel.length > 0
                source: control.imageModel.length > index ? control.imageModel[index] : ""
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: control.entryText(index)
                font: control.font
                color: text === control.displayText ? GColor.brandColor10 : GColor.gray8
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        background: Rectangle {
            radius: 4
            color: index === control.currentIndex ? GColor.b3 : entry.highlighted ? GColor.bGray2 : GColor.gray1
        }
    }

    contentItem: Row {
        leftPadding: 10
        spacing: 4
        clip: true
        Image {
            visible: control.imageModel.length > 0 && control.currentIndex >= 0
            source: visible && control.imageModel.length > control.currentIndex ? control.imageModel[control.currentIndex] : ""
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            width: control.width - control.indicator.width * 3 - 10
            height: control.height
            text: control.displayText
            font: control.font
            color: GColor.gray8
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    // A "V" of two strokes: plain items, no painted picture per box.
    indicator: Item {
        x: control.width - width * 2
        y: (control.height - height) / 2
        width: 12
        height: 8
        // Each stroke runs from a top corner, (1, 1) or (11, 1), to the bottom point (6, 7).
        Rectangle {
            x: 3.5 - width / 2
            y: 4 - height / 2
            width: 8.8
            height: 1.5
            antialiasing: true
            rotation: 50.2
            color: GColor.grayB8
        }
        Rectangle {
            x: 8.5 - width / 2
            y: 4 - height / 2
            width: 8.8
            height: 1.5
            antialiasing: true
            rotation: -50.2
            color: GColor.grayB8
        }
    }

    background: Rectangle {
        radius: 4
        color: control.enabled ? GColor.gray1 : GColor.bGray3
        border.width: 1
        border.color: (control.popup.visible || control.hoverShown) ? GColor.b10 : GColor.bGray5
    }

    popup: T.Popup {
        id: pop
        y: control.height + 2
        padding: 4
        // At least as wide as the box, wider for long entries; kept inside the window's edge.
        readonly property real wanted: control.popupAsWide ? control.width
                                       : Math.max(control.width, widest.longest + leftPadding + rightPadding + 48)
        width: wanted
        x: (control.rightEdgeSpacing < 1000 && wanted - control.width > control.rightEdgeSpacing)
           ? -(wanted - control.width - control.rightEdgeSpacing) : 0
        implicitHeight: Math.min(control.maxHeight, list.contentHeight + topPadding + bottomPadding)
        // The entries are made when the list first opens, and then kept: most boxes are
        // never opened while their page is up.
        property bool listMade: false
        onAboutToShow: {
            if (listMade)
                return
            listMade = true
            list.forceLayout()
        }

        // Measured by a function: writing a TextMetrics' text inside the binding re-enters it.
        FontMetrics { id: metrics; font: control.font }
        QtObject {
            id: widest
            readonly property real longest: {
                if (!pop.listMade)
                    return 0
                var w = 0
                var picture = control.imageModel.length > 0 ? 24 : 0
                for (var i = 0; i < control.count; ++i)
                    w = Math.max(w, metrics.advanceWidth(control.entryText(i)) + picture)
                return w
            }
        }

        contentItem: ListView {
            id: list
            clip: true
            spacing: 2
            implicitHeight: contentHeight
            model: pop.listMade ? control.delegateModel : undefined
            currentIndex: control.highlightedIndex
            T.ScrollBar.vertical: T.ScrollBar {
                policy: T.ScrollBar.AlwaysOn
                width: 16
                contentItem: Rectangle {
                    implicitWidth: 16
                    radius: 8
                    color: parent.pressed ? GColor.bGray7 : GColor.bGray4
                }
            }
        }
        background: Rectangle {
            radius: 4
            color: GColor.gray1
            border.width: 1
            border.color: GColor.gray5
        }
    }
}
