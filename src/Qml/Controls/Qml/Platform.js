.pragma library
// Whether the controls run on the hand-held pendant (a touch screen that reports no hover).
// Writable so that the PC behaviour can be exercised on a Linux machine.
var pendant = (Qt.platform.os === "linux")
