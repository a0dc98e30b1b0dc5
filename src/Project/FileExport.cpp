#include "FileExport.h"

#include "ProjectPage.h"

#include <LogHelper.h>

namespace FileExport {

bool report(int result, const QString &folder)
{
    if (result == 0) {
        popSuccessMessage(5, ProjectPage::tr("导出成功"));
        return true;
    }
    if (folder.isEmpty())
        popErrorMessage(5, ProjectPage::tr("导出失败：未选择导出文件夹"));
    else
        popErrorMessage(5, ProjectPage::tr("导出失败，返回值{}").toStdString(), result);
    return false;
}

} // namespace FileExport
