/*
 * Turns the results of saves, downloads, discards and point writes into operator messages, each
 * filed under a message key. A later success under the same key replaces or withdraws the earlier
 * failure, so both sides must build the key from the same file text. The texts are translated in
 * the context of ProjectPage.
 */
#include "PointFileSave.h"

#include "ProjectPage.h"

#include <LogHelper.h>

namespace PointFileSave {

bool report(int result, const QString &done, const QString &blockedBy, const MessageKey &key)
{
    if (result == SaveFailed)
        popErrorMessage(key, 5, ProjectPage::tr("保存失败"));
    else if (result == DownloadFailed)
        popErrorMessage(key, 5, ProjectPage::tr("下发失败"));
    else if (result == Blocked)
        reportBlocked(blockedBy, key);
    else
        popSuccessMessage(key, 5, done);
    return result == Done;
}

void reportBlocked(const QString &file, const MessageKey &key)
{
    // The {} stays in the translated text and is filled with the file name by the message call.
    popErrorMessage(key, 5, ProjectPage::tr("下发失败：未能从控制器读回{}，未下发任何文件。请检查与控制器的连接后再试").toStdString(),
                    file.toStdString());
}

namespace {
// The reading of `file` from the controller, which a drop or a reopening needs.
MessageKey pointReadKey(const QString &file) { return MessageKey("pointRead") / file.toStdString(); }
} // namespace

void reportDropNotReached(const QString &file)
{
    popWarningMessage(pointReadKey(file), 5, ProjectPage::tr("未能从控制器读回{}：放弃的修改已不显示，也不会下发。控制器恢复后重新打开该文件").toStdString(),
                      file.toStdString());
}

void reportStillUnread(const QString &file)
{
    popErrorMessage(pointReadKey(file), 5, ProjectPage::tr("仍未能从控制器读取{}，无法显示控制器中的点位。请检查与控制器的连接后重新打开").toStdString(),
                    file.toStdString());
}

// Shares its key with the two reports above, so one successful reading clears either of them.
void reportRead(const QString &file) { withdrawMessages(pointReadKey(file)); }

MessageKey pointEditKey(const QString &file) { return MessageKey("pointEdit") / file.toStdString(); }

// Success shows nothing; it just withdraws an earlier refusal for the same file, whichever point
// that was about.
bool reportWrite(int result, const QString &file)
{
    if (result != 0)
        popErrorMessage(pointEditKey(file), 5, ProjectPage::tr("修改点位失败，控制器未接受修改，返回值{}").toStdString(),
                        result);
    else
        withdrawMessages(pointEditKey(file));
    return result == 0;
}

} // namespace PointFileSave
