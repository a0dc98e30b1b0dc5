.pragma library
// Paths of the file dialog from the model's URL text ("file:///...").

// A file URL's path is percent-encoded ("#" as %23, "%" as %25, "?" as %3F, non-ASCII
// as UTF-8 bytes): the pages get the path itself.
function decoded(text) {
    try {
        return decodeURIComponent(text)
    } catch (e) {
        return text  // not valid percent-encoding: it was never encoded
    }
}

// The pendant keeps the leading "/" of its paths; on the PC a drive letter comes first.
function stripPrefix(url, pendant) {
    var prefix = "file:///"
    if (url.indexOf(prefix) !== 0)
        return url
    return decoded(url.substring(pendant ? 7 : 8))
}

function withoutLast(path) {
    var at = path.lastIndexOf("/")
    return at < 0 ? "" : path.substring(0, at)
}

// {fileFolderPath, fullFilePathName (files only), createFolder}
function resolve(url, isFolder, pendant) {
    if (isFolder) {
        var u = url.replace(/\/+$/, "")
        return { fileFolderPath: stripPrefix(u, pendant) + "/", fullFilePathName: undefined, createFolder: u + "/" }
    }
    var full = stripPrefix(url, pendant)
    return { fileFolderPath: withoutLast(full) + "/", fullFilePathName: full, createFolder: withoutLast(url) + "/" }
}
