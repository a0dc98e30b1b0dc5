/*
 * Words the outcome of an import for the operator. reason() turns a result code into a sentence,
 * and report() shows it behind the failure prefix, or a success message for 0. The hot
 * modification and batch offset code of the point editor also calls reason() to explain its own
 * failures.
 */
#include "FileImport.h"

#include "ProjectPage.h"

#include <LogHelper.h>

namespace FileImport {

namespace {
// The controller library's results of a file operation.
enum ControllerCode {
    Exists = 3,
    InvalidName = 4,
    NoSuchFile = 5,
    WriteFailed = 6,
    Damaged = 7,
    TooMany = 8,
    NoProjectOpen = 10,
    Refused = -1001,
    NotConnected = -1002,
    Malformed = -1004,
};

// The fixed text is translated before the name is appended, so the lookup does not depend on the
// file.
QString named(const char *text, const QString &fileName)
{
    const QString t = ProjectPage::tr(text);
    return fileName.isEmpty() ? t : t + QStringLiteral("：") + fileName;
}
} // namespace

QString reason(int result, const QString &fileName)
{
    switch (result) {
    case BadName:
    case InvalidName:
        return named("文件名不合法", fileName);
    case ProjectFull:
    case TooMany:
        return ProjectPage::tr("文件数量已达上限");
    case Exists:
        return named("文件已存在", fileName);
    case NoSuchFile:
        return named("无法读取文件", fileName);
    case WriteFailed:
    case Refused:
        return ProjectPage::tr("控制器拒绝写入");
    case Damaged:
    case Malformed:
        return named("文件已损坏或格式不对", fileName);
    case NoProjectOpen:
        return ProjectPage::tr("控制器未打开工程");
    case NotConnected:
        return ProjectPage::tr("未连接控制器");
    default:
        // A code without a case keeps its number: 9 gives "返回值9".
        return ProjectPage::tr("返回值%1").arg(result);
    }
}

bool report(int result, const QString &fileName, Left left, const MessageKey &key)
{
    if (result == 0) {
        popSuccessMessage(key, 5, ProjectPage::tr("导入成功"));
        return true;
    }
    QString text = ProjectPage::tr("导入失败：") + reason(result, fileName);
    if (left == InProjectOnly)
        text += ProjectPage::tr("。工程中的%1已是导入的内容，但控制器未确认收到，请重新导入").arg(fileName);
    // The text goes in as an argument, so braces in a file name are not read as placeholders.
    popErrorMessage(key, 5, "{}", text.toStdString());
    return false;
}

} // namespace FileImport
