.pragma library
// Editing actions shared by both keyboard faces; `input` is the face's own text field.

function character(input, t, uppercase) {
    if (input.selectedText.length > 0)
        input.remove(input.selectionStart, input.selectionEnd)
    input.insert(input.cursorPosition, uppercase ? t.toUpperCase() : t)
}

function clear(input) {
    if (input.selectedText.length > 0)
        input.remove(input.selectionStart, input.selectionEnd)
    else if (input.cursorPosition > 0)
        input.remove(input.cursorPosition - 1, input.cursorPosition)
}

function moveCursor(input, step) {
    input.cursorPosition = Math.max(0, Math.min(input.length, input.cursorPosition + step))
}

// A wheel step away from the operator moves the cursor left, towards the operator right.
function wheel(input, event) {
    if (event.angleDelta.y > 0)
        moveCursor(input, -1)
    else if (event.angleDelta.y < 0)
        moveCursor(input, 1)
    event.accepted = true
}

// Everything the keyboard reads of the focused field when the focus changes.
function load(input, context) {
    input.validator = context.getKeyboardValidator()
    input.echoMode = context.getKeyboardEchoMode()
    input.maximumLength = context.getKeyboardMaxLength()
    input.placeholder = context.placeholderText()
    input.text = context.getText()
}

function selectAllIfWanted(input, context) {
    if (context.getKeyboardSelectAll())
        input.selectAll()
    else
        input.cursorPosition = input.length
}
