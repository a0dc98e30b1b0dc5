/*
 * Turns the result of an export into one message for the operator and a bool for the caller.
 */
#include "FileExport.h"

#include "ProjectPage.h"

#include <LogHelper.h>

namespace FileExport {

bool report(int result, const QString &folder, const QString &fileName, const MessageKey &key)
{
    if (result == 0) {
        popSuccessMessage(key, 5, ProjectPage::tr("导出成功"));
        return true;
    }
    // Tested before the code: with an empty folder even CopyBehind is reported as no folder
    // chosen.
    if (folder.isEmpty())
        popErrorMessage(key, 5, ProjectPage::tr("导出失败：未选择导出文件夹"));
    else if (result == CopyBehind)
        popErrorMessage(key, 5, ProjectPage::tr("导出失败：未能从控制器读回{}，未导出任何文件。请检查与控制器的连接后再试").toStdString(),
                        fileName.toStdString());
    else
        popErrorMessage(key, 5, ProjectPage::tr("导出失败，返回值{}").toStdString(), result);
    return false;
}

} // namespace FileExport
