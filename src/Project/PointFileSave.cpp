#include "PointFileSave.h"

#include "ProjectPage.h"

#include <LogHelper.h>

namespace PointFileSave {

bool report(int result, const QString &done)
{
    if (result == SaveFailed)
        popErrorMessage(5, ProjectPage::tr("保存失败"));
    else if (result == DownloadFailed)
        popErrorMessage(5, ProjectPage::tr("下发失败"));
    else
        popSuccessMessage(5, done);
    return result == Done;
}

bool reportWrite(int result)
{
    if (result != 0)
        popErrorMessage(5, ProjectPage::tr("修改点位失败，控制器未接受修改，返回值{}").toStdString(), result);
    return result == 0;
}

} // namespace PointFileSave
