#include "FileImport.h"

#include "ProjectPage.h"

#include <LogHelper.h>

namespace FileImport {

bool report(int result, const QString &fileName)
{
    switch (result) {
    case 0:
        popSuccessMessage(5, ProjectPage::tr("导入成功"));
        return true;
    case BadName:
        popErrorMessage(5, ProjectPage::tr("导入失败：文件名不合法：{}").toStdString(), fileName.toStdString());
        return false;
    case ProjectFull:
        popErrorMessage(5, ProjectPage::tr("导入失败：文件数量已达上限"));
        return false;
    default:
        popErrorMessage(5, ProjectPage::tr("导入失败，返回值{}").toStdString(), result);
        return false;
    }
}

} // namespace FileImport
