#include "CPrintInfoBar.h"

#include <LogHelper.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace {

const char *colourTail(int type)
{
    switch (type) {
    case TarvixLog::PrintInfo::Warning: return "white-space:pre-wrap; color:#EEDB7B;'>%1</body>";
    case TarvixLog::PrintInfo::Error: return "white-space:pre-wrap; color:#F7A3A3;'>%1</body>";
    default: return "white-space:pre-wrap; color:#F1F1F5;'>%1</body>";
    }
}

QString colourOf(int type)
{
    switch (type) {
    case TarvixLog::PrintInfo::Warning: return QStringLiteral("#EEDB7B");
    case TarvixLog::PrintInfo::Error: return QStringLiteral("#F7A3A3");
    default: return QStringLiteral("#F1F1F5");
    }
}

// The entries from `first` to `end` that the type filter lets through (0 lets all through).
template<class Entries, class Visit>
void forEachShown(const Entries &entries, int first, int end, uint8_t filter, Visit visit)
{
    end = std::min(end, int(entries.size()));
    for (int i = std::max(first, 0); i < end; ++i) {
        if (filter == 0 || filter == entries.at(i).type)
            visit(entries.at(i));
    }
}

} // namespace

CPrintInfoBar::CPrintInfoBar(QObject *parent)
    : GProxyBase(parent)
{
    QQmlEngine::setObjectOwnership(&m_lines, QQmlEngine::CppOwnership);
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

// The message as the operator reads it: a line end of its own is dropped.
QString CPrintInfoBar::plainText(const std::string &message)
{
    QString text = QString::fromUtf8(message.data(), int(message.size()));
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

// Texts are texts: what looks like markup or an entity in a message is shown as written.
QString CPrintInfoBar::escaped(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return text;
}

// The text goes in through arg() as one value: whatever it holds ("%1", "{}") stays as it is.
CPrintInfoBar::InfoEntry CPrintInfoBar::makeEntry(const QString &time, int type, const QString &plain)
{
    const QString shown = time + QChar(0xFF1A) + plain;
    return InfoEntry{uint8_t(type),
                     QString(QStringLiteral("<body style='line-height:1.0; ") + QLatin1String(colourTail(type)))
                         .arg(escaped(shown)),
                     shown};
}

QString CPrintInfoBar::summaryLine(int type, const QString &plain)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    const QString elided = QFontMetrics(font).elidedText(plain, Qt::ElideRight, kSummaryWidthPx);
    return QString(QStringLiteral("<body style='") + QLatin1String(colourTail(type))).arg(escaped(elided));
}

void CPrintInfoBar::onPrintInfo(TarvixLog::PrintInfo::InfoType type, std::string message)
{
    const QString text = plainText(message);
    const QString summary = summaryLine(type, text);
    InfoEntry entry = makeEntry(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), type, text);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latestInfo = summary;
    m_entries.append(std::move(entry));
    ++m_pendingCount;
    boundBetweenRefreshes();
}

void CPrintInfoBar::onPrintInfoBatch(const std::vector<TarvixLog::PrintInfo::PendingMessage> &list)
{
    if (list.empty())
        return;
    // Only the newest entries of a flood can stay: those before them are not even built.
    // The lines are built before the lock, so the lock is held only to append.
    const std::size_t keep = std::min<std::size_t>(list.size(), kMaxEntries + kTrimStep);
    QVector<InfoEntry> built;
    built.reserve(int(keep));
    for (std::size_t i = list.size() - keep; i < list.size(); ++i) {
        const TarvixLog::PrintInfo::PendingMessage &record = list[i];
        const QString time = QString::fromUtf8(record.time.data(), int(record.time.size()));
        built.append(makeEntry(time, record.type, plainText(record.message)));
    }
    const TarvixLog::PrintInfo::PendingMessage &last = list.back();
    const QString summary = summaryLine(last.type, plainText(last.message));

    std::lock_guard<std::mutex> lock(m_mutex);
    m_latestInfo = summary;
    if (keep < list.size()) {
        // Everything held before is older than what the batch keeps.
        m_entries.clear();
        m_pendingCount = 0;
        m_trimmedSinceRefresh = true;
    }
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
    forEachShown(m_entries, first, end, filter, [&out](const InfoEntry &entry) { out += entry.text; });
    return out;
}

QVector<PrintInfoLines::Line> CPrintInfoBar::shownLines(int first, int end, uint8_t filter) const
{
    QVector<PrintInfoLines::Line> out;
    forEachShown(m_entries, first, end, filter,
                 [&out](const InfoEntry &entry) { out.append({entry.plain, colourOf(entry.type)}); });
    return out;
}

void CPrintInfoBar::refreshPrintInfoSlot()
{
    QString summary;
    QString text;
    QVector<PrintInfoLines::Line> shown;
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
            shown = shownLines(count - m_pendingCount, count, m_currentInfoType);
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
            shown = shownLines(0, m_entries.size(), m_currentInfoType);
            rebuilt = true;
        }
        raiseMark = !m_barVisible;
        m_pendingCount = 0;
    }
    // Outside the lock: the QML reactions may call back into getInfoString. The lines go
    // first, so the bar's reaction to the signal finds them.
    if (rebuilt)
        m_lines.replace(shown);
    else
        m_lines.append(shown);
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

void CPrintInfoBar::showInfoType(int type)
{
    setCurrentInfoType(type);
    QVector<PrintInfoLines::Line> shown;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shown = shownLines(0, m_entries.size() - m_pendingCount, m_currentInfoType);
    }
    m_lines.replace(shown);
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
