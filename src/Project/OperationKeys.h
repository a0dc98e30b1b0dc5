#pragma once

// The operations the project pages report on, as message keys (LogHelper.h): a failure said
// under one of them leaves the message bar and the tips once the same operation, or one that
// takes it in, goes well.  Storing the project takes in every point file's save; saving all
// robot point files takes in each one's.

#include <LogHelper.h>

#include <string>

namespace OperationKeys {

// 工程配置 保存, and the saves before a change of mode or before another project opens.
inline MessageKey projectSave(const std::string &project) { return MessageKey("save") / project; }
// 全部保存 of the robot point files.
inline MessageKey robotPointsSave(const std::string &project) { return projectSave(project) / "points" / "robot"; }
inline MessageKey robotPointSave(const std::string &project, const std::string &file)
{
    return robotPointsSave(project) / file;
}
inline MessageKey jointPointSave(const std::string &project, const std::string &file)
{
    return projectSave(project) / "points" / "joint" / file;
}
// The label editor's and the user warning editor's saves, each of its own.
inline MessageKey labelSave(const std::string &project) { return MessageKey("labelSave") / project; }
inline MessageKey warningSave(const std::string &project) { return MessageKey("warningSave") / project; }
// A label typed into the label editor's table (refused when another item holds it).
inline MessageKey labelEdit(const std::string &project) { return MessageKey("labelEdit") / project; }
// New, paste, rename and delete of the project's programs or robot point files.
inline MessageKey fileChange(const std::string &project, const std::string &kind)
{
    return MessageKey("change") / project / kind;
}
inline MessageKey fileImport(const std::string &project, const std::string &file)
{
    return MessageKey("import") / project / file;
}
inline MessageKey fileExport(const std::string &project, const std::string &file)
{
    return MessageKey("export") / project / file;
}
// New, delete, rename and paste of a project of the controller (`change`), by its name.
inline MessageKey projectChange(const std::string &change, const std::string &project)
{
    return MessageKey("projectChange") / change / project;
}
inline MessageKey projectImport(const std::string &file) { return MessageKey("projectImport") / file; }
inline MessageKey projectExport(const std::string &project) { return MessageKey("projectExport") / project; }
inline MessageKey batchOffset(const std::string &project, const std::string &file)
{
    return MessageKey("batchOffset") / project / file;
}
inline MessageKey hotModify(const std::string &project, const std::string &file, int point)
{
    return MessageKey("hotModify") / project / file / std::to_string(point);
}
// Whether a hot modification may run at all (the link, the run, the control): any hot
// modification of the project that goes down shows that it may.
inline MessageKey hotModifyAllowed(const std::string &project) { return MessageKey("hotModifyAllowed") / project; }

} // namespace OperationKeys
