.pragma library
// Column widths of the table and list views from a header model.

// Widths per column: an element's own width (0 when hidden), with the room left over by the
// view (or missing from it) shared among the stretchable columns in proportion to their
// stretch.  A stretched column never gets a negative width.
function widths(headerModel, viewWidth, fallback) {
    var result = []
    if (!headerModel)
        return result
    var total = 0, stretchSum = 0, i, e
    for (i = 0; i < headerModel.count; ++i) {
        e = headerModel.get(i)
        var w = (e && e.visible) ? Math.max(0, e.width) : 0
        result.push(w)
        total += w
        if (e && e.visible && e.stretch > 0)
            stretchSum += e.stretch
    }
    var extra = viewWidth - total
    if (stretchSum > 0 && extra !== 0) {
        for (i = 0; i < headerModel.count; ++i) {
            e = headerModel.get(i)
            if (e && e.visible && e.stretch > 0)
                result[i] = Math.max(0, result[i] + extra * e.stretch / stretchSum)
        }
    }
    return result
}

function sum(list) {
    var s = 0
    for (var i = 0; i < list.length; ++i)
        s += list[i]
    return s
}

// The column whose span holds x (content coordinates); -1 outside every column.
function columnAt(list, x) {
    var left = 0
    for (var i = 0; i < list.length; ++i) {
        if (x >= left && x < left + list[i])
            return i
        left += list[i]
    }
    return -1
}

function columnLeft(list, column) {
    var left = 0
    for (var i = 0; i < column && i < list.length; ++i)
        left += list[i]
    return left
}

// The value an edited text becomes in a cell that held `old`; undefined when it is not one
// (a number cell is never given NaN).
function convert(text, old) {
    if (typeof old === "number") {
        var t = String(text).trim()
        if (t === "" || !/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(t))
            return undefined
        var n = parseFloat(t)
        return isFinite(n) ? n : undefined
    }
    if (typeof old === "boolean")
        return text === "true"
    if (old === undefined || old === null)
        return null
    return String(text)
}
