pragma Singleton
import QtQuick 2.14
import TPTemplates 1.0 as TPV

// The preset validators of the one-line inputs, index = GLineEdit.editType. One set per
// engine, shared by every field: a validator holds no state of the field it judges, and a
// page with many fields would otherwise make twelve objects per field, most never used.
QtObject {
    readonly property list<QtObject> presets: [
        RegularExpressionValidator { regularExpression: /.*/ },
        RegularExpressionValidator { regularExpression: /^-?\d+$/ },
        RegularExpressionValidator { regularExpression: /^\d+$/ },
        RegularExpressionValidator { regularExpression: /^-?\d+(\.\d{1,3})?$/ },
        TPV.GIntValidator { bottom: 0; top: 255 },
        TPV.GIntValidator { bottom: 0; top: 65535 },
        TPV.GIntValidator { bottom: -65535; top: 65535 },
        TPV.GDoubleValidator { bottom: -9999999.999; top: 9999999.999; decimals: 3 },
        TPV.GIntValidator { bottom: -2147483648; top: 2147483647 },
        TPV.GIntValidator { bottom: 0; top: 2147483647 },
        RegularExpressionValidator { regularExpression: /^[a-zA-Z_][a-zA-Z0-9_]*$/ },
        TPV.GDoubleValidator { bottom: 0; top: 9999999.999; decimals: 3 }
    ]

    // The preset of this edit type; an unknown type takes any text.
    function forType(type) { return type >= 0 && type < presets.length ? presets[type] : presets[0] }
}
