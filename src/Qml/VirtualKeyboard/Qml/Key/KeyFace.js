.pragma library
// The keyboard face (full or digit keyboard) that a key belongs to: the nearest ancestor
// that declares itself one.  Keys route their input there.
function of(item) {
    var p = item.parent
    while (p && p.isKeyboardFace !== true)
        p = p.parent
    return p
}
