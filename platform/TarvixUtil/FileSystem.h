#pragma once
// File and folder helpers.  Paths are UTF-8, relative to the working folder unless absolute.
// Functions that write, replace or delete refuse paths outside the sandbox (see Sandbox.h).

#include <cstddef>
#include <limits>
#include <string>

namespace TarvixUtil {

// True when `path` is an existing regular file (a folder does not count).
bool FileExist(const std::string& path);

// True when `path` is an existing folder.
bool DirectoryExist(std::string path);

// Deletes the folder with everything in it.  Refuses "", ".", "..", "/" and paths outside
// the sandbox; false when it refuses, when the folder is missing or when anything remains.
bool DirectoryDelete(const std::string& path);

// Copies a regular file.  With failIfExists false an existing target is replaced; the target
// is written beside itself and renamed, so a failed copy leaves it as it was.
bool FileCopy(const std::string& from, const std::string& to, bool failIfExists);

// Deletes a file; false when it is missing, is a folder or cannot be removed.
bool FileDelete(const std::string& path);

// Reads the whole file as bytes (no line-end translation).  `out` is written only on success.
// A file larger than `maxBytes` is refused before it is read (and if it grows past the bound
// while it is read), so a damaged or hostile file cannot take the memory.
bool ReadAllTextFromFile(const std::string& path, std::string& out,
                         std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Replaces the file's content with `text` as bytes.  Written to a temporary file beside the
// target and renamed over it, so a failed write leaves the old content.
bool WriteAllTextToFile(const std::string& path, const std::string& text);

// Makes the folder that `path` lies in, with its parents, when it is missing; true when it
// exists afterwards.  Refuses a folder outside the sandbox.
bool MakeParentFolder(const std::string& path);

// The file name without folder and extension; both '/' and '\\' separate folders
// ("/media/usb/Demo.prj" gives "Demo").  A leading dot does not start an extension.
std::string GetFileNameWithoutExtension(std::string path);

} // namespace TarvixUtil
