import QtQuick 2.14
import QtTest 1.14
import "qrc:/Qml/FilePaths.js" as FilePaths

// How the file dialog turns the model's URL into the paths the pages read.
TestCase {
    name: "FilePaths"

    function test_resolve_data() {
        return [
            { tag: "pendant folder", url: "file:///media/usb/data/", folder: true, pendant: true,
              fileFolderPath: "/media/usb/data/", full: undefined, create: "file:///media/usb/data/" },
            { tag: "pendant file", url: "file:///media/usb/data/p.json", folder: false, pendant: true,
              fileFolderPath: "/media/usb/data/", full: "/media/usb/data/p.json", create: "file:///media/usb/data/" },
            { tag: "PC file", url: "file:///D:/export/p.json", folder: false, pendant: false,
              fileFolderPath: "D:/export/", full: "D:/export/p.json", create: "file:///D:/export/" },
            { tag: "PC folder", url: "file:///D:/export", folder: true, pendant: false,
              fileFolderPath: "D:/export/", full: undefined, create: "file:///D:/export/" },
            { tag: "no prefix", url: "/plain/p.txt", folder: false, pendant: true,
              fileFolderPath: "/plain/", full: "/plain/p.txt", create: "/plain/" },
            // Names as the model's URLs carry them: percent-encoded.
            { tag: "pendant file with # % ?", url: "file:///mnt/udisk/a%23b/100%25%20%3F.prj", folder: false,
              pendant: true, fileFolderPath: "/mnt/udisk/a#b/", full: "/mnt/udisk/a#b/100% ?.prj",
              create: "file:///mnt/udisk/a%23b/" },
            { tag: "pendant folder with Chinese name", url: "file:///mnt/udisk/%E7%84%8A%E6%8E%A5", folder: true,
              pendant: true, fileFolderPath: "/mnt/udisk/焊接/", full: undefined, create: "file:///mnt/udisk/%E7%84%8A%E6%8E%A5/" },
            { tag: "PC folder with %", url: "file:///D:/50%25", folder: true, pendant: false,
              fileFolderPath: "D:/50%/", full: undefined, create: "file:///D:/50%25/" }
        ]
    }
    function test_resolve(data) {
        var r = FilePaths.resolve(data.url, data.folder, data.pendant)
        compare(r.fileFolderPath, data.fileFolderPath)
        compare(r.fullFilePathName, data.full)
        compare(r.createFolder, data.create)
    }
}
