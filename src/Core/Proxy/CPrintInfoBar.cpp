#include "CPrintInfoBar.h"

#include <WaitingCancel.h>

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

// The list and what the next refresh is to deliver, under one lock: filled on the thread that
// delivers the channel's entries, read and trimmed on the GUI thread.
struct CPrintInfoBar::Store {
    std::mutex mutex;
    int pendingCount = 0;
    QVector<InfoEntry> entries;
    // Entries went from the middle or the front: the next refresh rebuilds the bar.
    bool rebuildDue = false;
    // The newest entry was taken back: the next refresh renews the summary.
    bool latestChanged = false;
    quint64 nextSerial = 0;
    // The newest message: the refresh makes the position bar's summary of it.
    int latestType = 0;
    QString latestPlain;
};

CPrintInfoBar::CPrintInfoBar(QObject *parent)
    : GProxyBase(parent)
    , m_store(std::make_shared<Store>())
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

    // The entries are taken in where they are delivered: queued to the GUI thread, a flood of
    // single entries would be thousands of calls handled in one turn of its event loop, and
    // every batch its formatting there. The store goes with the connections, so a delivery
    // still running as the proxy goes finds it.
    PrintInfo *channel = PrintInfo::getInstance();
    const std::shared_ptr<Store> store = m_store;
    m_deliveries << connect(
        channel, &PrintInfo::printInfoSignal, channel,
        [store](PrintInfo::InfoType type, const std::string &message, const std::string &key) {
            onPrintInfo(*store, type, message, key);
        },
        Qt::DirectConnection);
    m_deliveries << connect(
        channel, &PrintInfo::printInfoBatchSignal, channel,
        [store](const std::vector<PrintInfo::PendingMessage> &list) { onPrintInfoBatch(*store, list); },
        Qt::DirectConnection);
    m_deliveries << connect(
        channel, &PrintInfo::printInfoWithdrawnSignal, channel,
        [store](const std::string &key) { onWithdrawn(*store, key); }, Qt::DirectConnection);
    connect(channel, &PrintInfo::waitingInfoSignal, this, &CPrintInfoBar::onWaitingInfo);
    connect(WaitingCancel::getInstance(), &WaitingCancel::offeredChanged, this,
            &CPrintInfoBar::waitCancellableChanged);
}

CPrintInfoBar::~CPrintInfoBar()
{
    for (const QMetaObject::Connection &delivery : qAsConst(m_deliveries))
        disconnect(delivery);
    // The deliveries that ended before the disconnect wrote the store under its lock; Qt's own
    // count of a connection's calls keeps the store alive for one still running, but that count
    // is not seen by the thread checker: taking the lock once orders those writes before the
    // store's end for it too.
    { std::lock_guard<std::mutex> ended(m_store->mutex); }
    disconnect(m_refreshTimer, nullptr, this, nullptr);
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
}

int CPrintInfoBar::entryCount() const
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    return m_store->entries.size();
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
CPrintInfoBar::InfoEntry CPrintInfoBar::makeEntry(const QString &time, int type, const QString &plain,
                                                  const QString &key)
{
    const QString shown = time + QChar(0xFF1A) + plain;
    return InfoEntry{uint8_t(type),
                     QString(QStringLiteral("<body style='line-height:1.0; ") + QLatin1String(colourTail(type)))
                         .arg(escaped(shown)),
                     shown, 0, key};
}

bool CPrintInfoBar::answersFor(const QString &said, const QString &key)
{
    return !key.isEmpty() && (said == key || (said.startsWith(key) && said.at(key.size()) == QLatin1Char('/')));
}

QString CPrintInfoBar::summaryLine(int type, const QString &plain)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    const QString elided = QFontMetrics(font).elidedText(plain, Qt::ElideRight, kSummaryWidthPx);
    return QString(QStringLiteral("<body style='") + QLatin1String(colourTail(type))).arg(escaped(elided));
}

void CPrintInfoBar::onPrintInfo(Store &store, TarvixLog::PrintInfo::InfoType type, const std::string &message,
                                const std::string &key)
{
    const QString text = plainText(message);
    QVector<InfoEntry> built{makeEntry(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), type, text,
                                       QString::fromStdString(key))};
    append(store, built, type, text, false);
}

void CPrintInfoBar::onWithdrawn(Store &store, const std::string &key)
{
    QVector<InfoEntry> dropped;  // let go of after the lock
    std::lock_guard<std::mutex> lock(store.mutex);
    supersede(store, QString::fromStdString(key), dropped);
}

// A failure stops being true once its operation has gone well (or failed again, for its own
// reason): the line goes, so that the bar never says more than what is true now.
void CPrintInfoBar::supersede(Store &store, const QString &key, QVector<InfoEntry> &dropped)
{
    if (key.isEmpty())
        return;
    const int count = store.entries.size();
    if (count == 0)
        return;
    const int firstPending = count - store.pendingCount;
    const quint64 newest = store.entries.last().serial;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        InfoEntry &entry = store.entries[i];
        const bool failure = entry.type == TarvixLog::PrintInfo::Warning || entry.type == TarvixLog::PrintInfo::Error;
        if (failure && answersFor(entry.key, key)) {
            if (i >= firstPending)
                --store.pendingCount;
            else
                store.rebuildDue = true;
            dropped.append(std::move(entry));
            continue;
        }
        if (kept != i)
            store.entries[kept] = std::move(entry);
        ++kept;
    }
    if (kept == count)
        return;
    store.entries.resize(kept);
    const bool newestWent = kept == 0 || store.entries.last().serial != newest;
    if (newestWent) {
        // The summary shows the newest line left, without its time.
        const QString plain = kept > 0 ? store.entries.at(kept - 1).plain : QString();
        store.latestType = kept > 0 ? store.entries.at(kept - 1).type : 0;
        store.latestPlain = plain.mid(plain.indexOf(QChar(0xFF1A)) + 1);
        store.latestChanged = true;
    }
}

void CPrintInfoBar::onPrintInfoBatch(Store &store, const std::vector<TarvixLog::PrintInfo::PendingMessage> &list)
{
    if (list.empty())
        return;
    // Only the newest entries of a flood can stay: those before them are not even built.
    const std::size_t keep = std::min<std::size_t>(list.size(), kMaxEntries + kTrimStep);
    QVector<InfoEntry> built;
    built.reserve(int(keep));
    for (std::size_t i = list.size() - keep; i < list.size(); ++i) {
        const TarvixLog::PrintInfo::PendingMessage &record = list[i];
        const QString time = QString::fromUtf8(record.time.data(), int(record.time.size()));
        built.append(makeEntry(time, record.type, plainText(record.message), QString::fromStdString(record.key)));
    }
    const TarvixLog::PrintInfo::PendingMessage &last = list.back();
    // Everything held before is older than what a batch of more than the bound keeps.
    append(store, built, last.type, plainText(last.message), keep < list.size());
}

// The lines are built before the lock, which is held only to append. A flood fills thousands
// of entries into one period: the list keeps its bound meanwhile too, and the next refresh
// rebuilds the bar from what is left.
void CPrintInfoBar::append(Store &store, QVector<InfoEntry> &built, int type, const QString &latest, bool replaceAll)
{
    QVector<InfoEntry> dropped;  // let go of after the lock
    std::lock_guard<std::mutex> lock(store.mutex);
    if (replaceAll) {
        dropped.swap(store.entries);
        store.pendingCount = 0;
        store.rebuildDue = true;
    }
    for (InfoEntry &entry : built) {
        supersede(store, entry.key, dropped);
        entry.serial = store.nextSerial++;
        store.entries.append(std::move(entry));
        ++store.pendingCount;
    }
    // After the failures it stood in for went: the summary is of what came last.
    store.latestType = type;
    store.latestPlain = latest;
    store.latestChanged = false;
    const int count = store.entries.size();
    if (count > kMaxEntries + kTrimStep) {
        const int drop = count - kMaxEntries;
        dropped += store.entries.mid(0, drop);
        store.entries.erase(store.entries.begin(), store.entries.begin() + drop);
        store.pendingCount = std::min(store.pendingCount, int(store.entries.size()));
        store.rebuildDue = true;
    }
}

bool CPrintInfoBar::waitCancellable() const
{
    return WaitingCancel::getInstance()->offered();
}

void CPrintInfoBar::cancelWaiting()
{
    WaitingCancel::getInstance()->cancel();
}

void CPrintInfoBar::onWaitingInfo(std::string text)
{
    emit sigWaiting(QString::fromUtf8(text.data(), int(text.size())));
}

// What leaves the store for the GUI thread's own use is copied, never shared: the last
// holder of a shared text would let go of it on either thread.
QString CPrintInfoBar::joinedText(int first, int end, uint8_t filter) const
{
    int size = 0;
    forEachShown(m_store->entries, first, end, filter, [&size](const InfoEntry &entry) { size += entry.text.size(); });
    QString out;
    out.reserve(size);
    forEachShown(m_store->entries, first, end, filter, [&out](const InfoEntry &entry) { out += entry.text; });
    return out;
}

QVector<PrintInfoLines::Line> CPrintInfoBar::shownLines(int first, int end, uint8_t filter) const
{
    QVector<PrintInfoLines::Line> out;
    forEachShown(m_store->entries, first, end, filter,
                 [&out](const InfoEntry &entry) {
                     out.append({QString(entry.plain.constData(), entry.plain.size()), colourOf(entry.type), entry.serial});
                 });
    return out;
}

void CPrintInfoBar::refreshPrintInfoSlot()
{
    int latestType = 0;
    QString latestPlain;
    QString text;
    QVector<PrintInfoLines::Line> shown;
    QVector<InfoEntry> dropped;  // let go of after the lock
    bool rebuilt = false;
    bool newEntries = false;
    bool summaryDue = false;
    {
        Store &store = *m_store;
        std::lock_guard<std::mutex> lock(store.mutex);
        newEntries = store.pendingCount > 0;
        if (!newEntries && !store.rebuildDue && !store.latestChanged)
            return;
        summaryDue = newEntries || store.latestChanged;
        store.latestChanged = false;
        latestType = store.latestType;
        latestPlain.swap(store.latestPlain);  // each delivery brings its own
        const int count = store.entries.size();
        if (count <= kMaxEntries && !store.rebuildDue) {
            text = joinedText(count - store.pendingCount, count, m_currentInfoType);
            shown = shownLines(count - store.pendingCount, count, m_currentInfoType);
        } else {
            // A burst can bring far more than one step in one period: drop whole steps of
            // the oldest until the bound holds again (401 entries keep 201, as one step).
            const int excess = std::max(count - kMaxEntries, 0);
            const int drop = std::min((excess + kTrimStep - 1) / kTrimStep * kTrimStep, count);
            if (drop > 0) {
                dropped = store.entries.mid(0, drop);
                store.entries.erase(store.entries.begin(), store.entries.begin() + drop);
            }
            store.rebuildDue = false;
            store.entries.squeeze();
            text = joinedText(0, store.entries.size(), m_currentInfoType);
            shown = shownLines(0, store.entries.size(), m_currentInfoType);
            rebuilt = true;
        }
        store.pendingCount = 0;
    }
    // Outside the lock: the QML reactions may call back into getInfoString. The lines go
    // first, so the bar's reaction to the signal finds them.
    if (rebuilt)
        m_lines.replace(shown);
    else
        m_lines.append(shown);
    if (summaryDue)
        emit addPositionPrintInfo(summaryLine(latestType, latestPlain));
    if (rebuilt)
        emit resetPrintInfoSig(text);
    else
        emit addPrintInfoSig(text);
    if (!m_barVisible && newEntries)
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
        std::lock_guard<std::mutex> lock(m_store->mutex);
        shown = shownLines(0, m_store->entries.size() - m_store->pendingCount, m_currentInfoType);
    }
    m_lines.replace(shown);
}

QString CPrintInfoBar::getInfoString(int type)
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    const uint8_t filter = (type == TarvixLog::PrintInfo::Warning || type == TarvixLog::PrintInfo::Error)
                               ? uint8_t(type) : uint8_t(0);
    // Entries still pending come with the next refresh: left out here, a tab change within
    // one period does not show them twice.
    return joinedText(0, m_store->entries.size() - m_store->pendingCount, filter);
}

void CPrintInfoBar::getVisible(bool visible)
{
    m_barVisible = visible;
}

// The operator's or a page's text is shown as it stands: it goes in as the format text
// without values, which the pop helpers take literally.
void CPrintInfoBar::outputWarning(QString info, QString key)
{
    if (key.isEmpty())
        popWarningMessage(ToPrintInfo | ToLog | ToTip, info);
    else
        popWarningMessage(MessageKey(key.toStdString()), ToPrintInfo | ToLog | ToTip, info);
}

void CPrintInfoBar::outputError(QString info, QString key)
{
    if (key.isEmpty())
        popErrorMessage(ToPrintInfo | ToLog | ToTip, info);
    else
        popErrorMessage(MessageKey(key.toStdString()), ToPrintInfo | ToLog | ToTip, info);
}
