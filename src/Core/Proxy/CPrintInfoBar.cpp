#include "CPrintInfoBar.h"

#include <LogHelper.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTime>
#include <QTimer>

namespace {

const char *colourTail(int type)
{
    switch (type) {
    case TarvixLog::PrintInfo::Warning: return "white-space:pre-wrap; color:#EEDB7B;'>%1</body>";
    case TarvixLog::PrintInfo::Error: return "white-space:pre-wrap; color:#F7A3A3;'>%1</body>";
    default: return "white-space:pre-wrap; color:#F1F1F5;'>%1</body>";
    }
}

} // namespace

CPrintInfoBar::CPrintInfoBar(QObject *parent)
    : GProxyBase(parent)
{
    engine()->rootContext()->setContextProperty(QStringLiteral("_printInfo"), this);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &CPrintInfoBar::refreshPrintInfoSlot);
    m_refreshTimer->start();

    // The channel delivers from its own thread: every type its signals carry must be known
    // to the meta-type system, or the queued calls are dropped.
    using TarvixLog::PrintInfo;
    qRegisterMetaType<PrintInfo::InfoType>("InfoType");
    qRegisterMetaType<PrintInfo::InfoType>("TarvixLog::PrintInfo::InfoType");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<PrintInfo::PendingMessage>("TarvixLog::PrintInfo::PendingMessage");
    qRegisterMetaType<std::vector<PrintInfo::PendingMessage>>("std::vector<TarvixLog::PrintInfo::PendingMessage>");

    PrintInfo *channel = PrintInfo::getInstance();
    connect(channel, &PrintInfo::printInfoSignal, this, &CPrintInfoBar::onPrintInfo);
    connect(channel, &PrintInfo::waitingInfoSignal, this, &CPrintInfoBar::onWaitingInfo);
    connect(channel, &PrintInfo::printInfoBatchSignal, this, &CPrintInfoBar::onPrintInfoBatch);
}

CPrintInfoBar::~CPrintInfoBar()
{
    disconnect(m_refreshTimer, nullptr, this, nullptr);
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
}

int CPrintInfoBar::entryCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

QString CPrintInfoBar::prepareText(const std::string &message)
{
    QString text = QString::fromUtf8(message.data(), int(message.size()));
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return text;
}

// The text goes in through arg() as one value: whatever it holds ("%1", "{}") stays as it is.
QString CPrintInfoBar::entryLine(const QString &time, int type, const QString &text)
{
    return QString(QStringLiteral("<body style='line-height:1.0; ") + QLatin1String(colourTail(type)))
        .arg(time + QChar(0xFF1A) + text);
}

QString CPrintInfoBar::summaryLine(int type, const QString &text)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, kSummaryWidthPx);
    return QString(QStringLiteral("<body style='") + QLatin1String(colourTail(type))).arg(elided);
}

void CPrintInfoBar::onPrintInfo(TarvixLog::PrintInfo::InfoType type, std::string message)
{
    const QString text = prepareText(message);
    const QString summary = summaryLine(type, text);
    const QString line = entryLine(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), type, text);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latestInfo = summary;
    m_entries.append(InfoEntry{uint8_t(type), line});
    ++m_pendingCount;
    boundBetweenRefreshes();
}

void CPrintInfoBar::onPrintInfoBatch(const std::vector<TarvixLog::PrintInfo::PendingMessage> &list)
{
    if (list.empty())
        return;
    // The lines are built before the lock, so the lock is held only to append.
    QVector<InfoEntry> built;
    built.reserve(int(list.size()));
    for (const TarvixLog::PrintInfo::PendingMessage &record : list) {
        const QString text = prepareText(record.message);
        const QString time = QString::fromUtf8(record.time.data(), int(record.time.size()));
        built.append(InfoEntry{uint8_t(record.type), entryLine(time, record.type, text)});
    }
    const TarvixLog::PrintInfo::PendingMessage &last = list.back();
    const QString summary = summaryLine(last.type, prepareText(last.message));

    std::lock_guard<std::mutex> lock(m_mutex);
    m_latestInfo = summary;
    m_entries.append(built);
    m_pendingCount += built.size();
    boundBetweenRefreshes();
}

// A flood fills thousands of entries into one period: the list keeps its bound meanwhile too,
// and the next refresh rebuilds the bar's text from what is left.
void CPrintInfoBar::boundBetweenRefreshes()
{
    const int count = m_entries.size();
    if (count <= kMaxEntries + kTrimStep)
        return;
    m_entries.erase(m_entries.begin(), m_entries.begin() + (count - kMaxEntries));
    m_trimmedSinceRefresh = true;
}

void CPrintInfoBar::onWaitingInfo(std::string text)
{
    emit sigWaiting(QString::fromUtf8(text.data(), int(text.size())));
}

QString CPrintInfoBar::joinedText(int first, int end, uint8_t filter) const
{
    QString out;
    end = std::min(end, int(m_entries.size()));
    for (int i = std::max(first, 0); i < end; ++i) {
        const InfoEntry &entry = m_entries.at(i);
        if (filter == 0 || filter == entry.type)
            out += entry.text;
    }
    return out;
}

void CPrintInfoBar::refreshPrintInfoSlot()
{
    QString summary;
    QString text;
    bool rebuilt = false;
    bool raiseMark = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pendingCount <= 0)
            return;
        summary = m_latestInfo;
        const int count = m_entries.size();
        if (count <= kMaxEntries && !m_trimmedSinceRefresh) {
            text = joinedText(count - m_pendingCount, count, m_currentInfoType);
        } else {
            // A burst can bring far more than one step in one period: drop whole steps of
            // the oldest until the bound holds again (401 entries keep 201, as one step).
            const int excess = std::max(count - kMaxEntries, 0);
            const int drop = (excess + kTrimStep - 1) / kTrimStep * kTrimStep;
            if (drop > 0)
                m_entries.erase(m_entries.begin(), m_entries.begin() + std::min(drop, count));
            m_trimmedSinceRefresh = false;
            m_entries.squeeze();
            text = joinedText(0, m_entries.size(), m_currentInfoType);
            rebuilt = true;
        }
        raiseMark = !m_barVisible;
        m_pendingCount = 0;
    }
    // Outside the lock: the QML reactions may call back into getInfoString.
    emit addPositionPrintInfo(summary);
    if (rebuilt)
        emit resetPrintInfoSig(text);
    else
        emit addPrintInfoSig(text);
    if (raiseMark)
        emit newInfoFlagVisibleChange(true);
}

void CPrintInfoBar::changePrintInfoBarVisible()
{
    emit newInfoFlagVisibleChange(false);
    emit changePrintInfoBarVisibleSig();
}

void CPrintInfoBar::setCurrentInfoType(int type)
{
    m_currentInfoType = uint8_t(type & 0xFF);
}

QString CPrintInfoBar::getInfoString(int type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint8_t filter = (type == TarvixLog::PrintInfo::Warning || type == TarvixLog::PrintInfo::Error)
                               ? uint8_t(type) : uint8_t(0);
    // Entries still pending come with the next refresh: left out here, a tab change within
    // one period does not show them twice.
    return joinedText(0, m_entries.size() - m_pendingCount, filter);
}

void CPrintInfoBar::getVisible(bool visible)
{
    m_barVisible = visible;
}

// The operator's or a page's text is shown as it stands: it goes in as the format text
// without values, which the pop helpers take literally.
void CPrintInfoBar::outputWarning(QString info)
{
    popWarningMessage(ToPrintInfo | ToLog | ToTip, info);
}

void CPrintInfoBar::outputError(QString info)
{
    popErrorMessage(ToPrintInfo | ToLog | ToTip, info);
}
