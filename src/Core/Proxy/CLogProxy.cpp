/*
 * Serves two logs to QML from different stores: alarms are read from the controller's warning
 * service on request, while operator actions are kept in a fixed ring in memory and also written
 * to the operation logger. New entries of both kinds are announced by signals, so an open page can
 * grow its list without reading it again. Clearing passes a permission check first, then either
 * removes the operation folder and resets the ring or asks the warning service to clear.
 */
#include "CLogProxy.h"
#include "PendaraTr.h"

#include <LogHelper.h>
#include <RunAndWait.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IUser.h>
#include <TarvixBusiness/IWarnInfo.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixLog/TarvixLog.h>
#include <TarvixUtil/FileSystem.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>

#include <vector>

namespace {

QString sourceFile()
{
    return QFileInfo(QStringLiteral(__FILE__)).fileName();
}

QString timeText(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QString cleanFolder(const QString &path)
{
    // Brings a path to one spelling so that two can be compared as text: "/logs/a/../b/" becomes
    // "/logs/b". The size test keeps a lone "/" from becoming empty.
    QString cleaned = QDir::cleanPath(QDir(path).absolutePath());
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    return cleaned;
}

} // namespace

CLogProxy::CLogProxy(QObject *parent)
    : GProxyBase(parent)
    , m_operations(kMaxOperations)
{
    m_title = pendaraTr("日志");
    m_titleName = pendaraTr("日志");
    m_qml = QStringLiteral("qrc:/Qml/Log.qml");
    engine()->rootContext()->setContextProperty(QStringLiteral("_log"), this);

    if (TarvixBusiness::IController *controller = g_pContext->GetController()) {
        m_user = TarvixBusiness::business<TarvixBusiness::IUser>(controller, TarvixBusiness::Service_User);
        m_warnInfo = TarvixBusiness::business<TarvixBusiness::IWarnInfo>(controller, TarvixBusiness::Service_WarnInfo);
    }
    if (m_warnInfo) {
        connect(m_warnInfo, &TarvixBusiness::IWarnInfo::sigAddWarning, this, &CLogProxy::onAddWarning);
        connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::sigRecordOperation, this,
                &CLogProxy::onRecordOperation);
        // Called after the connections above, so that a warning signalled during the call reaches
        // onAddWarning.
        m_warnInfo->notifyStartup(1);
    }
}

CLogProxy::~CLogProxy()
{
    m_warnInfo = nullptr;
    m_user = nullptr;
}

void CLogProxy::recordOperation(QString str)
{
    if (auto log = TarvixLog::logger(TarvixLog::LOG_OPERATION))
        log->info("用户操作: {}", str.toStdString());
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    // The index starts at -1, so the first entry lands in slot 0; after slot 999 it wraps to 0,
    // where the oldest entry then lies.
    m_newestOperation = (m_newestOperation + 1) % kMaxOperations;
    Operation &slot = m_operations[size_t(m_newestOperation)];
    slot.msecs = msecs;
    slot.describe = str;
    // Up to 1000 entries the count grows. From then on a new entry replaces an old one, and a page
    // showing the operation log is told to drop its last row before the new one is announced.
    if (m_operationCount < kMaxOperations)
        ++m_operationCount;
    else if (m_currentType == 1)
        emit removeEndOperation();   // the oldest was written over
    emit sigAddOperation(timeText(msecs), pendaraTr("用户操作:") + str);
}

const CLogProxy::Operation &CLogProxy::operationAt(int i) const
{
    // Adding kMaxOperations keeps the left side of % positive when the walk back passes slot 0:
    // with the newest in slot 2, i = 5 gives slot 997.
    return m_operations[size_t((m_newestOperation - i + kMaxOperations) % kMaxOperations)];
}

void CLogProxy::onRecordOperation(std::string info)
{
    recordOperation(QString::fromStdString(info));
}

void CLogProxy::onAddWarning(QString time, QString errorCode, QString content)
{
    writeLog<spdlog::level::trace>("time:{} errorCode:{} content:{} ({})", time, errorCode, content, "onAddWarning");
    // sigAddWarning takes the text first and the time second, the reverse of sigAddOperation.
    emit sigAddWarning(QStringLiteral("0x") + errorCode + QStringLiteral("    ") + content, time);
    if (!m_pageVisible)
        emit newLog();
}

void CLogProxy::setCurrentLogType(int type)
{
    m_currentType = type;
}

QVariantList CLogProxy::getLogList(int type, int startIndex, int count)
{
    Q_UNUSED(startIndex)
    writeLog<spdlog::level::trace>("type:{} count:{} ({} {}:{})", type, count, "getLogList", sourceFile(), __LINE__);
    QStringList describes;
    QStringList times;
    if (type == 0 && m_warnInfo) {
        TarvixBusiness::IWarnInfo *warnInfo = m_warnInfo;
        const std::vector<TarvixBusiness::WarnRecord> records = runAndWait(
            [warnInfo]() { return std::vector<TarvixBusiness::WarnRecord>(warnInfo->readWarnings(0, 1000)); });
        for (const TarvixBusiness::WarnRecord &record : records) {
            describes << QString::fromLocal8Bit(record.errorCode.c_str()) + QStringLiteral("    ")
                             + QString::fromLocal8Bit(record.content.c_str());
            times << QString::fromLocal8Bit(record.time.c_str());
        }
    } else if (type == 1) {
        // A count of 50 with 12 entries stored gives 12, and a negative count gives 0, so
        // operationAt stays within the filled slots.
        const int n = qMin(qMax(count, 0), m_operationCount);
        for (int i = 0; i < n; ++i) {
            describes << operationAt(i).describe;
            times << timeText(operationAt(i).msecs);
        }
    }
    m_updated = false;
    // Two parallel lists, texts then times, matched by index; an unknown type gives two empty
    // ones.
    return QVariantList{describes, times};
}

bool CLogProxy::isOwnLoggerFolder(const QString &folder, const QString &siblingFolder)
{
    // Checked before cleaning, because QDir takes an empty path as the working directory, which
    // would then look like a real folder.
    if (folder.trimmed().isEmpty() || siblingFolder.trimmed().isEmpty())
        return false;
    const QString own = cleanFolder(folder);
    const QString sibling = cleanFolder(siblingFolder);
    if (own == sibling || own == QLatin1String("/"))
        return false;
    const QFileInfo ownInfo(own);
    const QString root = QFileInfo(own).path();
    // Both folders must share a parent other than the file system root: /logs/operation beside
    // /logs/default passes, /operation beside /default does not.
    if (root != QFileInfo(sibling).path() || root == QLatin1String("/") || ownInfo.fileName().isEmpty())
        return false;
    // A link would lead the deletion somewhere else.
    return !ownInfo.isSymLink();
}

int CLogProxy::clearOperationLog()
{
    const QString folder = QString::fromStdString(TarvixLog::getLoggerPath(TarvixLog::LOG_OPERATION));
    const QString sibling = QString::fromStdString(TarvixLog::getLoggerPath(TarvixLog::LOG_DEFAULT));
    if (TarvixUtil::DirectoryExist(folder.toStdString())) {
        if (!isOwnLoggerFolder(folder, sibling)) {
            writeLog<spdlog::level::err>("clearLog: refused to delete {}", folder);
            return -1;
        }
        if (!TarvixUtil::DirectoryDelete(folder.toStdString()))
            return -1;
    }
    // Entries are reset in place, as recordOperation indexes the vector without a size check and
    // needs all its slots. A refused or failed deletion returns before this point and leaves the
    // list in memory intact.
    for (Operation &operation : m_operations)
        operation = Operation();
    m_newestOperation = -1;
    m_operationCount = 0;
    return 0;
}

int CLogProxy::clearLog(int type, int startIndex, int count)
{
    Q_UNUSED(startIndex)
    Q_UNUSED(count)
    if (type != 0 && type != 1)
        return 0;
    // The page asks first, but the right is the proxy's to check.
    const int permission = checkLogClearPermission();
    if (permission != 0)
        return permission;
    // Stays -1 when the warning service is absent, which then counts as a failed clear.
    int result = -1;
    if (type == 1) {
        result = clearOperationLog();
    } else if (m_warnInfo) {
        TarvixBusiness::IWarnInfo *warnInfo = m_warnInfo;
        result = runAndWait([warnInfo]() { return warnInfo->clearAll(); });
    }
    // A clear that failed stands until the same log is cleared.
    const MessageKey said = MessageKey("logClear") / std::to_string(type);
    if (result != 0) {
        popErrorMessage(said, ToPrintInfo | ToTip | ToLog,
                        type == 1 ? pendaraTr("清空操作日志失败") : pendaraTr("清空报警日志失败"));
        return -1;
    }
    withdrawMessages(said);
    return 0;
}

int CLogProxy::checkLogClearPermission()
{
    if (!m_user) {
        printErrorInfo(pendaraTr("系统错误"));
        return -1;
    }
    // The comparison relies on the numeric order of the modes: whatever lies below
    // UserMode_Factory is refused.
    if (m_user->currentMode() < TarvixBusiness::UserMode_Factory) {
        popInfoMessage(ToPrintInfo | ToTip, pendaraTr("非厂家模式不允许清空日志"));
        return -2;
    }
    return 0;
}

bool CLogProxy::isHadUpdated()
{
    return m_updated;
}

void CLogProxy::setVisible(bool visible)
{
    m_pageVisible = visible;
}
