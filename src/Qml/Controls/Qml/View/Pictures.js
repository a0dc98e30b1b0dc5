.pragma library
// One picture: always it; two: the second while hovered or pressed; three or more: the
// second while hovered, the third while pressed.
function pick(sources, hovered, pressed) {
    if (!sources)
        return ""
    if (typeof sources === "string")
        return sources
    if (sources.length === 0)
        return ""
    if (sources.length === 1)
        return sources[0]
    if (sources.length === 2)
        return (hovered || pressed) ? sources[1] : sources[0]
    return pressed ? sources[2] : hovered ? sources[1] : sources[0]
}
