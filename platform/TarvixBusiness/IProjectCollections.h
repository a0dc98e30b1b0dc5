#pragma once

// The collections of the open project: program files, robot point files, joint point files,
// labels and user-defined warnings.  Each is one object owned by the project side for the
// life of the process; names and texts are 8-bit.  Results: 0 success; the controller's
// codes otherwise.  Calls may come from the GUI thread or from one pool worker at a time.

#include <TarvixBusiness/ProjectRecords.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TarvixBusiness {

// What every file collection offers.  File names may be given with or without the
// collection's extension; the lists hold them with it.
class IFileCollection
{
public:
    virtual ~IFileCollection() = default;

    // A name that is free among `existing`, built from `baseName` (without extension).
    virtual std::string defaultFileName(std::vector<std::string> existing, std::string baseName) = 0;
    virtual std::string nameWithoutExtension(std::string name) = 0;
    // True when `name` may name a file; else `error` tells why.
    virtual bool checkFileName(std::string& error, std::string name) = 0;
    virtual int copyFile(std::string name) = 0;            // marks the copy source
    virtual std::string copiedFileName() = 0;
    virtual int pasteFile(std::string source, std::string name) = 0;
    virtual int renameFile(std::string oldName, std::string newName) = 0;
    virtual int deleteFile(std::string name) = 0;
    // Imports local files; `importedNames` receives the names they got in the project.
    virtual int importFile(std::vector<std::string> paths, std::vector<std::string>& importedNames) = 0;
    // Writes copies of the named files into a local folder.
    virtual int exportFiles(std::vector<std::string> names, std::string folder) = 0;
    virtual std::string mainFileName() = 0;                // "main.pro", "P.pts", "JP.pts"
};

class IProgramFiles : public virtual IFileCollection
{
public:
    // `type`: 0 general, 1 entry, 2 interrupt program.
    virtual int newFile(std::string name, int& type) = 0;
};

template<class Record>
class IPointFiles : public virtual IFileCollection
{
public:
    virtual int newFile(std::string name) = 0;
    // Loads the file into the cache (from the file when asked or not cached) and copies it out.
    virtual int loadPointFile(std::vector<Record>& points, std::string file, bool alwaysFromFile) = 0;
    virtual void getFilePoints(std::string file, std::vector<Record>& points) = 0;
    virtual std::vector<Record> listFilePoints(std::string file) = 0;
    virtual Record getFilePoint(std::string file, int number) = 0;   // number < 0: absent
    virtual int nextFreePointNo(std::string file, int from) = 0;
    virtual int rowOfPoint(std::string file, int number) = 0;         // -1: absent
    virtual int insertPoint(std::string file, const Record& point) = 0;
    virtual int writePoint(std::string file, const Record& point, int flag) = 0;
    virtual void copyPoints(std::string file, std::vector<int> numbers) = 0;
    // Pastes the copied points into `file` under free numbers, which it hands back.
    virtual int pastePoints(std::vector<int>& numbers, std::string file) = 0;
    virtual int renumberPoint(std::string file, int oldNumber, int newNumber) = 0;
    virtual int removePoint(std::string file, int number) = 0;
    virtual bool isFileModified(std::string file) = 0;
    virtual bool isAnyFileModified() = 0;
    virtual void dropFileCache(std::string file) = 0;
    // Writes the cached points of the file into the project (flag 1: also clear its mark).
    virtual int saveFile(std::string file, int flag) = 0;
    virtual int saveAllFiles() = 0;
    // Makes the project's copy of the file the one the cache starts from; with flag 1 it is
    // also put in force on the controller (written there), and on a failure nothing changed.
    virtual int commitFile(std::string file, int flag) = 0;
};

class IRobotPointFiles : public IPointFiles<RobotPointRecord>
{
public:
    // The label the controller knows for a point number (the global file's label).
    virtual std::string labelOfPoint(int number) = 0;
    virtual void setFileModified(std::string file, bool modified) = 0;
    // Shifts the listed points of request->fileName; `status` comes back 2 when applied.
    virtual int applyPointOffsets(int& status, std::vector<uint16_t> numbers,
                                  const PointBatchModifyRequest* request) = 0;
    virtual void clearPointOffsets() = 0;
    // Indexed by point number; entries of points never shifted are zero.
    virtual std::vector<PointOffsetRecord> pointOffsetTable() = 0;
};

class IJointPointFiles : public IPointFiles<JointPointRecord>
{
public:
    virtual void setFileModified(bool modified) = 0;
};

class ILabelCollection
{
public:
    virtual ~ILabelCollection() = default;

    virtual int loadLabels() = 0;
    virtual int saveLabels() = 0;
    // Every entry of a view, with its name.
    virtual std::vector<LabelItem> getIoItemNames(int labelType, int ioType, int dataType) = 0;
    virtual std::vector<LabelItem> getAdDaItemNames(int labelType, int addaType) = 0;
    virtual std::vector<LabelItem> getOtherItemNames(int labelType) = 0;
    // The entries of a view that carry a label or a description; the result is their count.
    virtual int getIoLabelItems(int labelType, int ioType, int dataType, std::vector<LabelItem>& items) = 0;
    virtual int getAdDaLabelItems(int labelType, int addaType, std::vector<LabelItem>& items) = 0;
    virtual int getOtherLabelItems(int labelType, std::vector<LabelItem>& items) = 0;
    virtual int ioStartIndex(int ioType, int dataType) = 0;     // -1: no such group
    virtual int ioIndexLimit(int ioType, int dataType) = 0;     // highest absolute index
    virtual int setItemLabel(int labelType, int index, std::string label) = 0;
    virtual int setItemDescription(int labelType, int index, std::string description) = 0;
};

class IWarningCollection
{
public:
    virtual ~IWarningCollection() = default;

    virtual int loadWarnings() = 0;
    virtual int storeWarnings() = 0;
    virtual void getWarningTexts(std::vector<std::string>& texts) = 0;
    virtual int setWarningText(int index, std::string text) = 0;
    virtual bool checkWarningText(std::string& error, std::string text) = 0;
};

} // namespace TarvixBusiness
