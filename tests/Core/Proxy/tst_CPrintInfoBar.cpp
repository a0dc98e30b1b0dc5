// The message bar's proxy with the real print-info channel, which delivers from its own
// thread, and the real QML bar: the HTML line of each entry, texts with braces and percent
// signs, batches, the bound of the list under a flood, floods from several threads in every
// delivery of the channel, the type filter, the header's mark and the waiting text.

#include "ProxyTestSupport.h"
#include "Proxy/CPrintInfoBar.h"
#include "Proxy/CTranslator.h"
#include "Resources.h"

#include <OperatorTap.h>

#include <LogHelper.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/CaptureSink.h>
#include <TarvixLog/GlobalTip.h>
#include <TarvixLog/PrintInfo.h>

#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using TarvixLog::PrintInfo;

namespace {

QString line(const QString &time, const char *tail, const QString &text)
{
    return QStringLiteral("<body style='line-height:1.0; white-space:pre-wrap; color:") + QLatin1String(tail) +
           QStringLiteral(";'>") + time + QChar(0xFF1A) + text + QStringLiteral("</body>");
}

// Every line the bar holds ends with "</body>"; its visible text with the message.
int lineCount(const QString &html)
{
    return html.count(QStringLiteral("</body>"));
}

// The message of one of the bar's rows ("hh:mm:ss：message").
QString rowMessage(const PrintInfoLines &lines, int row)
{
    return lines.data(lines.index(row), PrintInfoLines::TextRole).toString().section(QChar(0xFF1A), 1);
}

QStringList rowMessages(const PrintInfoLines &lines)
{
    QStringList out;
    for (int row = 0; row < lines.rowCount(); ++row)
        out << rowMessage(lines, row);
    return out;
}

// Every message as the channel hands it over, in that order, recorded on the channel's thread.
class DeliveryRecorder
{
public:
    DeliveryRecorder()
    {
        PrintInfo *channel = PrintInfo::getInstance();
        m_connections << QObject::connect(
            channel, &PrintInfo::printInfoSignal, channel,
            [this](PrintInfo::InfoType type, const std::string &text) { record(type, text); }, Qt::DirectConnection);
        m_connections << QObject::connect(
            channel, &PrintInfo::printInfoBatchSignal, channel,
            [this](const std::vector<PrintInfo::PendingMessage> &batch) {
                for (const PrintInfo::PendingMessage &message : batch)
                    record(message.type, message.message);
            },
            Qt::DirectConnection);
    }
    ~DeliveryRecorder()
    {
        for (const QMetaObject::Connection &c : qAsConst(m_connections))
            QObject::disconnect(c);
    }
    struct Message {
        int type;
        QString text;
    };
    std::vector<Message> messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

private:
    void record(int type, const std::string &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back({type, QString::fromStdString(text)});
    }
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    QVector<QMetaObject::Connection> m_connections;
};

} // namespace

class TestCPrintInfoBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<CTranslator> m_translator;
    std::unique_ptr<CPrintInfoBar> m_proxy;
    std::unique_ptr<QQuickWindow> m_window;  // the bar's list lays out its lines in a window
    std::unique_ptr<QQuickItem> m_bar;
    std::shared_ptr<TarvixLog::CaptureSink> m_capture;

    static PrintInfo *channel() { return PrintInfo::getInstance(); }

    // Waits until the bar has taken in everything queued so far: a marker entry queued last
    // has reached the summary of a refresh.
    bool settle()
    {
        static int serial = 0;
        const QString marker = QStringLiteral("settled %1").arg(++serial);
        QSignalSpy summary(m_proxy.get(), &CPrintInfoBar::addPositionPrintInfo);
        channel()->addPendingMessage(PrintInfo::Information, marker.toStdString());
        return QTest::qWaitFor([&] {
            for (const QList<QVariant> &args : qAsConst(summary))
                if (args.at(0).toString().contains(marker))
                    return true;
            return false;
        }, 10000);
    }
    QString barText()
    {
        QVariant text;
        QMetaObject::invokeMethod(m_bar.get(), "plainText", Q_RETURN_ARG(QVariant, text));
        return text.toString();
    }
    // Lines of the bar as the operator reads them: one row of the list per entry.
    int shownLines() const { return m_bar->property("lineCount").toInt(); }
    // The item of the bar's newest line, once the list has laid it out.
    QObject *lastLineItem() const
    {
        QObject *found = nullptr;
        qreal lowest = -1;
        auto *list = m_bar->findChild<QQuickItem *>(QStringLiteral("printInfoList"));
        auto *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
        // The list's lines hang in its content item, not in the object tree.
        for (QQuickItem *item : content ? content->childItems() : QList<QQuickItem *>()) {
            if (item->objectName() == QLatin1String("printInfoLine") && item->isVisible() && item->y() > lowest) {
                lowest = item->y();
                found = item;
            }
        }
        return found;
    }
    // All stored entries, as getInfoString gives them once nothing is pending.
    QString stored() { return m_proxy->getInfoString(0); }

private slots:
    void initTestCase()
    {
        startTestLog();
        sim::configure(sim::defaultConfig());
        QVERIFY(g_pContext->InitContext());
        pendaraInitResources();
        m_capture = TarvixLog::CaptureSink::attach();
        channel()->setDelivery(PrintInfo::Delivery::Mixed, 50);

        m_translator = std::make_unique<CTranslator>();
        m_proxy = std::make_unique<CPrintInfoBar>();
        QQmlEngine *engine = g_pContext->GetQmlEngin();
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Qml/PrintInfoBar.qml")));
        m_bar.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_bar, qPrintable(component.errorString()));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 480);
        m_bar->setParentItem(m_window->contentItem());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        m_bar.reset();
        m_window.reset();
        m_proxy.reset();
        m_translator.reset();
    }

    void init()
    {
        QVERIFY(settle());
        QMetaObject::invokeMethod(m_bar.get(), "selectTab", Q_ARG(QVariant, 0));
        m_bar->setVisible(false);
    }

    // One message in, one HTML line out, coloured by its type.
    void entryLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");  // in the HTML line
        QTest::addColumn<QString>("read");   // on the bar, as the operator reads it
        QTest::addColumn<QString>("colour");
        QTest::newRow("information, tags and line end")
            << 0 << QStringLiteral("a <b> & c > d\r\n") << QStringLiteral("a &lt;b> &amp; c > d")
            << QStringLiteral("a <b> & c > d") << "#F1F1F5";
        QTest::newRow("entities stay as written")
            << 0 << QStringLiteral("A &amp; B &lt;i&gt;") << QStringLiteral("A &amp;amp; B &amp;lt;i&amp;gt;")
            << QStringLiteral("A &amp; B &lt;i&gt;") << "#F1F1F5";
        QTest::newRow("lone line feed stays") << 0 << QStringLiteral("x\n") << QStringLiteral("x\n")
                                              << QStringLiteral("x\n") << "#F1F1F5";
        QTest::newRow("warning") << 1 << QStringLiteral("控制器断开连接") << QStringLiteral("控制器断开连接")
                                 << QStringLiteral("控制器断开连接") << "#EEDB7B";
        QTest::newRow("error") << 2 << QStringLiteral("e") << QStringLiteral("e") << QStringLiteral("e") << "#F7A3A3";
        QTest::newRow("unknown type as information") << 7 << QStringLiteral("t7") << QStringLiteral("t7")
                                                     << QStringLiteral("t7") << "#F1F1F5";
        QTest::newRow("braces and percent signs")
            << 1 << QStringLiteral("{} {0} {:d} %1 %2 }{") << QStringLiteral("{} {0} {:d} %1 %2 }{")
            << QStringLiteral("{} {0} {:d} %1 %2 }{") << "#EEDB7B";
        QTest::newRow("empty") << 0 << QString() << QString() << QString() << "#F1F1F5";
    }
    void entryLine()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(QString, read);
        QFETCH(QString, colour);
        m_bar->setVisible(true);
        QSignalSpy added(m_proxy.get(), &CPrintInfoBar::addPrintInfoSig);
        channel()->setDelivery(PrintInfo::Delivery::Single);
        const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        channel()->addPendingMessage(PrintInfo::InfoType(type), message.toStdString());
        QVERIFY(added.wait(5000));
        channel()->setDelivery(PrintInfo::Delivery::Mixed, 50);
        const QString html = added.takeFirst().at(0).toString();
        // The single message takes the clock of the bar when it arrives: a second may pass.
        const QString expected = line(QStringLiteral("%1"), colour.toLatin1().constData(), shown);
        QVERIFY2(html == expected.arg(time) || html.endsWith(QChar(0xFF1A) + shown + QStringLiteral("</body>")),
                 qPrintable(html));
        QVERIFY(html.startsWith(QStringLiteral("<body style='line-height:1.0; white-space:pre-wrap; color:") + colour));
        // The newest line of the bar: the text as it came, in its type's colour.
        QObject *list = m_bar->findChild<QObject *>(QStringLiteral("printInfoList"));
        QTRY_VERIFY(list->property("count").toInt() > 0);
        const QStringList lines = barText().split(QChar(0xFF1A));
        QCOMPARE(lines.last(), read);
        QObject *newest = nullptr;
        QTRY_VERIFY((newest = lastLineItem()) != nullptr);
        QCOMPARE(newest->property("text").toString().section(QChar(0xFF1A), 1), read);
        QCOMPARE(newest->property("color").value<QColor>(), QColor(colour));
        QCOMPARE(newest->property("textFormat").toInt(), int(Qt::PlainText));
        m_bar->setVisible(false);
    }

    // A page's warning or error goes to the bar, the log and a tip, with its text as it is.
    void outputFromQml_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("warning") << false;
        QTest::newRow("error") << true;
    }
    void outputFromQml()
    {
        QFETCH(bool, error);
        const QString text = QStringLiteral("未检测到U盘挂载 {} {1} %1");
        QStringList tips;
        QMetaObject::Connection tipConnection = connect(
            TarvixLog::GlobalTip::getInstance(), &TarvixLog::GlobalTip::popupTipSignal, this,
            [&tips](TarvixLog::GlobalTip::TipType, std::string tip) { tips << QString::fromStdString(tip); },
            Qt::DirectConnection);
        QSignalSpy added(m_proxy.get(), &CPrintInfoBar::addPrintInfoSig);
        QVERIFY(QMetaObject::invokeMethod(m_proxy.get(), error ? "outputError" : "outputWarning", Q_ARG(QString, text)));
        QVERIFY(added.wait(5000));
        QVERIFY(added.last().at(0).toString().contains(QChar(0xFF1A) + text + QStringLiteral("</body>")));
        QVERIFY(added.last().at(0).toString().contains(error ? "#F7A3A3" : "#EEDB7B"));
        disconnect(tipConnection);
        QCOMPARE(tips, QStringList{text});
        QVERIFY(m_capture->contains("default", error ? spdlog::level::err : spdlog::level::warn, text.toStdString()));
    }

    // A batch from the channel's thread: each entry keeps its own time, the summary is the last.
    void batchFromAnotherThread()
    {
        QSignalSpy added(m_proxy.get(), &CPrintInfoBar::addPrintInfoSig);
        QSignalSpy summary(m_proxy.get(), &CPrintInfoBar::addPositionPrintInfo);
        channel()->setDelivery(PrintInfo::Delivery::Batch, 400);
        // Queued from a thread of its own, as a controller callback would.
        QThread *producer = QThread::create([] {
            channel()->addPendingMessage(PrintInfo::Information, "first");
            channel()->addPendingMessage(PrintInfo::Error, "second");
            channel()->addPendingMessage(PrintInfo::Warning, "third {}");
        });
        producer->start();
        QVERIFY(producer->wait(5000));
        delete producer;
        QVERIFY(added.wait(5000));
        channel()->setDelivery(PrintInfo::Delivery::Mixed, 50);
        const QString html = added.last().at(0).toString();
        QCOMPARE(lineCount(html), 3);
        QVERIFY(html.indexOf("first") < html.indexOf("second"));
        QVERIFY(html.indexOf("second") < html.indexOf("third {}"));
        QVERIFY(html.contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\x{FF1A}first"))));
        QCOMPARE(summary.last().at(0).toString(),
                 QStringLiteral("<body style='white-space:pre-wrap; color:#EEDB7B;'>third {}</body>"));
    }

    // The summary for the position bar is elided, the stored entry never.
    void longSummaryIsElided()
    {
        QSignalSpy summary(m_proxy.get(), &CPrintInfoBar::addPositionPrintInfo);
        const QString text = QString(QStringLiteral("很长的消息")).repeated(20);
        popInfoMessage(ToPrintInfo, text);
        QVERIFY(summary.wait(5000));
        const QString shown = summary.last().at(0).toString();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(!shown.contains(text));
        QVERIFY(stored().contains(text));
    }

    void refreshWithoutEntriesEmitsNothing()
    {
        QSignalSpy added(m_proxy.get(), &CPrintInfoBar::addPrintInfoSig);
        QSignalSpy reset(m_proxy.get(), &CPrintInfoBar::resetPrintInfoSig);
        QSignalSpy summary(m_proxy.get(), &CPrintInfoBar::addPositionPrintInfo);
        QSignalSpy mark(m_proxy.get(), &CPrintInfoBar::newInfoFlagVisibleChange);
        QTest::qWait(3 * CPrintInfoBar::kRefreshMs);
        QCOMPARE(added.count() + reset.count() + summary.count() + mark.count(), 0);
    }

    // Hidden, each delivering refresh raises the mark; opening the bar clears it.
    void headerMark()
    {
        QSignalSpy mark(m_proxy.get(), &CPrintInfoBar::newInfoFlagVisibleChange);
        QSignalSpy toggled(m_proxy.get(), &CPrintInfoBar::changePrintInfoBarVisibleSig);
        for (int i = 0; i < 2; ++i) {
            popInfoMessage(ToPrintInfo, "m{}", i);
            QTRY_COMPARE_WITH_TIMEOUT(mark.count(), i + 1, 5000);
            QCOMPARE(mark.last().at(0).toBool(), true);
        }
        m_proxy->changePrintInfoBarVisible();
        QCOMPARE(mark.last().at(0).toBool(), false);
        QCOMPARE(toggled.count(), 1);
        QVERIFY(m_bar->isVisible());
        mark.clear();
        QSignalSpy added(m_proxy.get(), &CPrintInfoBar::addPrintInfoSig);
        popInfoMessage(ToPrintInfo, "while shown");
        QVERIFY(added.wait(5000));
        QTest::qWait(50);
        QCOMPARE(mark.count(), 0);
        // The bar's own close button only hides it.
        QVERIFY(Operator::tap(m_bar->findChild<QObject *>("printInfoClose")));
        QTRY_VERIFY(!m_bar->isVisible());
        popInfoMessage(ToPrintInfo, "after close");
        QTRY_COMPARE_WITH_TIMEOUT(mark.count(), 1, 5000);
    }

    // With the warning tab, new information is not appended but kept for the tab "全部".
    void typeFilter()
    {
        m_bar->setVisible(true);
        QVERIFY(QMetaObject::invokeMethod(m_bar.get(), "selectTab", Q_ARG(QVariant, 1)));
        QSignalSpy added(m_proxy.get(), &CPrintInfoBar::addPrintInfoSig);
        popInfoMessage(ToPrintInfo, "filtered information");
        popWarningMessage(ToPrintInfo, "kept warning");
        QTRY_VERIFY_WITH_TIMEOUT(!added.isEmpty() && stored().contains("kept warning"), 5000);
        QTRY_VERIFY(barText().contains("kept warning"));
        QVERIFY(!barText().contains("filtered information"));
        QVERIFY(m_proxy->getInfoString(1).contains("kept warning"));
        QVERIFY(!m_proxy->getInfoString(1).contains("filtered information"));
        QVERIFY(m_proxy->getInfoString(5).contains("filtered information"));
        QVERIFY(QMetaObject::invokeMethod(m_bar.get(), "selectTab", Q_ARG(QVariant, 0)));
        QVERIFY(barText().contains("filtered information"));
    }

    // 401 entries at a refresh: the 200 oldest go and the bar is rebuilt once. Its list is
    // not reset: it keeps its rows and loses only as many of the oldest as it must.
    void trimAtTheBound()
    {
        QVERIFY(settle());
        const int have = m_proxy->entryCount();
        QVERIFY(have <= CPrintInfoBar::kMaxEntries);
        const QStringList rowsBefore = rowMessages(*m_proxy->lines());
        QSignalSpy modelReset(m_proxy->lines(), &QAbstractItemModel::modelReset);
        QSignalSpy rowsRemoved(m_proxy->lines(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(m_proxy.get(), &CPrintInfoBar::resetPrintInfoSig);
        channel()->setDelivery(PrintInfo::Delivery::Batch, 5000);
        for (int i = have; i < CPrintInfoBar::kMaxEntries + 1; ++i)
            channel()->addPendingMessage(PrintInfo::Information, "fill " + std::to_string(i));
        channel()->setDelivery(PrintInfo::Delivery::Batch, 50);
        QVERIFY(reset.wait(5000));
        channel()->setDelivery(PrintInfo::Delivery::Mixed, 50);
        QCOMPARE(m_proxy->entryCount(), CPrintInfoBar::kMaxEntries + 1 - CPrintInfoBar::kTrimStep);
        QCOMPARE(lineCount(reset.last().at(0).toString()), CPrintInfoBar::kMaxEntries + 1 - CPrintInfoBar::kTrimStep);
        QVERIFY(reset.last().at(0).toString().endsWith("fill 400</body>"));
        // The rows are the entries left, in order; those shown before that stay keep their
        // rows, only the oldest are removed.
        QStringList all = rowsBefore;
        for (int i = have; i < CPrintInfoBar::kMaxEntries + 1; ++i)
            all << QStringLiteral("fill %1").arg(i);
        const int left = CPrintInfoBar::kMaxEntries + 1 - CPrintInfoBar::kTrimStep;
        QCOMPARE(rowMessages(*m_proxy->lines()), all.mid(all.size() - left));
        QCOMPARE(modelReset.count(), 0);
        const int oldStaying = std::max(left - (CPrintInfoBar::kMaxEntries + 1 - have), 0);
        const int gone = oldStaying > 0 ? have - oldStaying : std::max(have - left, 0);
        QCOMPARE(rowsRemoved.count(), gone > 0 ? 1 : 0);
        if (gone > 0) {
            QCOMPARE(rowsRemoved.at(0).at(1).toInt(), 0);
            QCOMPARE(rowsRemoved.at(0).at(2).toInt(), gone - 1);
        }
    }

    // 10,000 messages within one second from a controller-side thread: the list and the
    // bar's text stay bounded at every refresh, and the bar ends with the newest message.
    // Entries go on arriving on the channel's thread while a refresh is delivered: what a
    // refresh left is what it delivered (the bar shows every type), and the list holds at
    // most one step more in between.
    void floodStaysBounded()
    {
        m_bar->setVisible(true);
        int largest = 0;
        int largestBetween = 0;
        int largestText = 0;
        auto watch = [&] {
            largestBetween = std::max(largestBetween, m_proxy->entryCount());
            largestText = std::max(largestText, shownLines());
        };
        QMetaObject::Connection after1 = connect(m_proxy.get(), &CPrintInfoBar::addPrintInfoSig, this, [&] {
            watch();
            largest = std::max(largest, m_proxy->lines()->rowCount());
        }, Qt::DirectConnection);
        QMetaObject::Connection after2 = connect(m_proxy.get(), &CPrintInfoBar::resetPrintInfoSig, this,
                                                 [&](const QString &all) {
            watch();
            largest = std::max(largest, lineCount(all));
        }, Qt::DirectConnection);
        constexpr int kCount = 10000;
        QThread *producer = QThread::create([] {
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < kCount; ++i) {
                channel()->addPendingMessage(PrintInfo::InfoType(i % 3), "flood {} " + std::to_string(i));
                // Spread over about 900 ms.
                if (i % 100 == 99)
                    while (clock.elapsed() < (i + 1) * 900 / kCount)
                        QThread::usleep(200);
            }
        });
        QElapsedTimer clock;
        clock.start();
        producer->start();
        QVERIFY(QTest::qWaitFor([&] { return producer->isFinished(); }, 20000));
        delete producer;
        QVERIFY(settle());
        QCoreApplication::processEvents();
        watch();
        disconnect(after1);
        disconnect(after2);
        QVERIFY2(largest <= CPrintInfoBar::kMaxEntries, qPrintable(QString::number(largest)));
        QVERIFY2(largestBetween <= CPrintInfoBar::kMaxEntries + CPrintInfoBar::kTrimStep,
                 qPrintable(QString::number(largestBetween)));
        QVERIFY2(m_proxy->entryCount() <= CPrintInfoBar::kMaxEntries + CPrintInfoBar::kTrimStep, "");
        QVERIFY2(largestText <= CPrintInfoBar::kMaxEntries, qPrintable(QString::number(largestText)));
        const QString newest = QStringLiteral("flood {} %1</body>").arg(kCount - 1);
        // The newest flood entry is the last one before the settling marker.
        const QString all = stored();
        QVERIFY(all.contains(newest));
        QCOMPARE(all.indexOf(QStringLiteral("flood {} "), all.lastIndexOf(newest) + 1), -1);
        QVERIFY(barText().contains(QStringLiteral("flood {} %1").arg(kCount - 1)));
        QTRY_VERIFY(m_bar->property("contentY").toReal() >= m_bar->property("contentHeight").toReal() - 190 - 1);
    }

    // Several controller-side threads flood the channel at once, in each of its deliveries.
    // Every row the bar shows at a refresh is one of the delivered messages, each once, in
    // the order of delivery and without a gap; the bar ends with the newest ones in every tab.
    void floodFromSeveralThreads_data()
    {
        QTest::addColumn<int>("delivery");
        QTest::newRow("one by one") << int(PrintInfo::Delivery::Single);
        QTest::newRow("batches") << int(PrintInfo::Delivery::Batch);
        QTest::newRow("mixed") << int(PrintInfo::Delivery::Mixed);
    }
    void floodFromSeveralThreads()
    {
        QFETCH(int, delivery);
        constexpr int kThreads = 4;
        constexpr int kEach = 1500;
        m_bar->setVisible(true);
        const QString run = QStringLiteral("run%1 ").arg(delivery);
        DeliveryRecorder recorder;
        // What the bar shows after each refresh of the flood, row by row.
        std::vector<QStringList> seen;
        auto snapshot = [&] { seen.push_back(rowMessages(*m_proxy->lines())); };
        QMetaObject::Connection after1 = connect(m_proxy.get(), &CPrintInfoBar::addPrintInfoSig, this, snapshot);
        QMetaObject::Connection after2 = connect(m_proxy.get(), &CPrintInfoBar::resetPrintInfoSig, this, snapshot);
        channel()->setDelivery(PrintInfo::Delivery(delivery), 20);
        std::vector<QThread *> producers;
        for (int t = 0; t < kThreads; ++t) {
            producers.push_back(QThread::create([t, run] {
                for (int i = 0; i < kEach; ++i)
                    channel()->addPendingMessage(PrintInfo::InfoType((t + i) % 3),
                                                 (run + QStringLiteral("%1:%2").arg(t).arg(i)).toStdString());
            }));
        }
        for (QThread *producer : producers)
            producer->start();
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(producers.begin(), producers.end(), [](QThread *p) { return p->isFinished(); });
        }, 60000));
        qDeleteAll(producers);
        QVERIFY(settle());
        channel()->setDelivery(PrintInfo::Delivery::Mixed, 50);
        disconnect(after1);
        disconnect(after2);

        // The channel's order: every message once, each thread's in its own order.
        std::vector<DeliveryRecorder::Message> order;
        for (const DeliveryRecorder::Message &m : recorder.messages())
            if (m.text.startsWith(run))
                order.push_back(m);
        QCOMPARE(int(order.size()), kThreads * kEach);
        std::map<QString, int> place;
        std::vector<int> next(kThreads, 0);
        for (int i = 0; i < int(order.size()); ++i) {
            place[order[i].text] = i;
            const QStringList parts = order[i].text.mid(run.size()).split(QLatin1Char(':'));
            QCOMPARE(parts.at(1).toInt(), next[parts.at(0).toInt()]++);
        }

        // Each refresh shows a run of that order without gaps, and never goes back.
        QVERIFY(!seen.empty());
        int lastShown = -1;
        for (const QStringList &rows : seen) {
            int previous = -1;
            for (const QString &row : rows) {
                if (!row.startsWith(run))
                    continue;  // from before the flood
                const auto found = place.find(row);
                QVERIFY2(found != place.end(), qPrintable(row));
                if (previous >= 0)
                    QVERIFY2(found->second == previous + 1, qPrintable(row));
                previous = found->second;
            }
            QVERIFY(previous >= lastShown);
            lastShown = std::max(lastShown, previous);
            QVERIFY(rows.size() <= CPrintInfoBar::kMaxEntries);
        }
        QCOMPARE(lastShown, int(order.size()) - 1);

        // In every tab the bar ends with the newest flood messages of the tab's type.
        for (int tab = 0; tab < 3; ++tab) {
            QVERIFY(QMetaObject::invokeMethod(m_bar.get(), "selectTab", Q_ARG(QVariant, tab)));
            QStringList wanted;
            for (const DeliveryRecorder::Message &m : order)
                if (tab == 0 || m.type == tab)
                    wanted << m.text;
            QStringList rows = rowMessages(*m_proxy->lines());
            if (tab == 0)
                QVERIFY(rows.takeLast().startsWith(QLatin1String("settled")));
            QVERIFY(!rows.isEmpty());
            QCOMPARE(rows, wanted.mid(wanted.size() - rows.size()));
            QObject *newest = nullptr;
            QTRY_VERIFY((newest = lastLineItem()) != nullptr
                        && newest->property("text").toString().endsWith(rowMessage(*m_proxy->lines(), m_proxy->lines()->rowCount() - 1)));
        }
        QVERIFY(QMetaObject::invokeMethod(m_bar.get(), "selectTab", Q_ARG(QVariant, 0)));
    }

    // The channel's waiting text reaches the main view as it is; empty ends it.
    // A message about an operation takes the place of that operation's failure: a later word
    // under the same key (or one that takes the key in) takes its warning or error off the bar,
    // whether the bar had shown the failure already or not; everything else stays.  Steps:
    // "E|key|text" an error, "W|key|text" a warning, "S|key|text" a success, "-|key" the
    // failure taken back; an empty key is no operation.
    void aFailureGivesWayToItsOperation_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("left");
        const struct {
            const char *name;
            QStringList steps;
            QStringList left;
        } rows[] = {
            {"success after failure", {"E|save/Demo|保存失败", "S|save/Demo|保存成功"}, {"保存成功"}},
            {"taken back", {"E|read|读取失败", "-|read"}, {}},
            {"warning too", {"W|batch/a.pts|未执行", "S|batch/a.pts|成功"}, {"成功"}},
            {"a part by the whole", {"E|save/Demo/points/robot/tray.pts|下发失败", "S|save/Demo|全部保存成功"},
             {"全部保存成功"}},
            {"not the whole by a part", {"E|save/Demo/points/robot|下发失败", "S|save/Demo/points/robot/tray.pts|保存成功"},
             {"下发失败", "保存成功"}},
            {"another operation's stays", {"E|batch/a.pts|a未执行", "S|batch/b.pts|b成功"}, {"a未执行", "b成功"}},
            {"a longer name is no part", {"E|save/Demo2|失败", "S|save/Demo|成功"}, {"失败", "成功"}},
            {"successes stay", {"S|k|成功1", "E|k|失败", "S|k|成功2"}, {"成功1", "成功2"}},
            {"no operation stays", {"E||失败", "S|k|成功", "-|"}, {"失败", "成功"}},
            {"a newer failure in its place", {"E|k|失败1", "I||其他", "E|k|失败2"}, {"其他", "失败2"}},
        };
        for (const auto &row : rows) {
            for (bool settled : {false, true})
                QTest::newRow(qPrintable(QString::fromUtf8(row.name) + (settled ? ", shown between" : ", one refresh")))
                    << (settled ? QStringList(row.steps) << QStringLiteral("settle") : row.steps) << row.left;
        }
    }
    void aFailureGivesWayToItsOperation()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, left);
        static int serial = 0;
        const QString own = QStringLiteral("case%1/").arg(++serial);   // keys of no other case
        const bool settleBetween = steps.removeAll(QStringLiteral("settle")) > 0;
        PrintInfoLines *lines = m_proxy->lines();
        const int before = lines->rowCount();
        for (const QString &step : qAsConst(steps)) {
            const QStringList f = step.split(QLatin1Char('|'));
            const MessageKey key(f.value(1).isEmpty() ? std::string() : (own + f.value(1)).toStdString());
            const std::string text = f.value(2).toStdString();
            if (f[0] == QLatin1String("E"))
                popErrorMessage(key, ToPrintInfo, text);
            else if (f[0] == QLatin1String("W"))
                popWarningMessage(key, ToPrintInfo, text);
            else if (f[0] == QLatin1String("S"))
                popSuccessMessage(key, ToPrintInfo, text);
            else if (f[0] == QLatin1String("I"))
                popInfoMessage(ToPrintInfo, text);
            else
                withdrawMessages(key);
            if (settleBetween)
                QVERIFY(settle());
        }
        QVERIFY(settle());
        QStringList shown;
        for (const QString &m : rowMessages(*lines).mid(before))
            if (!m.startsWith(QLatin1String("settled ")))
                shown << m;
        QCOMPARE(shown, left);
        // What a rebuilt bar would show says the same.
        for (const QString &m : left)
            QVERIFY2(stored().contains(QChar(0xFF1A) + m), qPrintable(m));
    }

    // The newest line taken back: the position bar's summary shows the line now newest.
    void summaryFollowsATakenBackLine()
    {
        QVERIFY(settle());   // its marker is the newest line but one
        PrintInfoLines *lines = m_proxy->lines();
        popErrorMessage(MessageKey("summary/op"), ToPrintInfo, "不再成立");
        QTRY_VERIFY_WITH_TIMEOUT(lines->rowCount() > 0 && rowMessage(*lines, lines->rowCount() - 1) == QStringLiteral("不再成立"),
                                 10000);
        QSignalSpy summary(m_proxy.get(), &CPrintInfoBar::addPositionPrintInfo);
        withdrawMessages(MessageKey("summary/op"));
        QTRY_VERIFY_WITH_TIMEOUT(!summary.isEmpty(), 10000);
        const QString shown = summary.last().at(0).toString();
        QVERIFY2(!shown.contains(QStringLiteral("不再成立")) && shown.contains(QStringLiteral("settled ")), qPrintable(shown));
        QVERIFY(!rowMessages(*lines).contains(QStringLiteral("不再成立")));
    }

    void waitingText()
    {
        QSignalSpy waiting(m_proxy.get(), &CPrintInfoBar::sigWaiting);
        showWaitingMessage("正在保存工程 {}");
        showWaitingMessage("");
        QTRY_COMPARE(waiting.count(), 2);
        QCOMPARE(waiting.at(0).at(0).toString(), QStringLiteral("正在保存工程 {}"));
        QCOMPARE(waiting.at(1).at(0).toString(), QString());
    }

    // The expanded bar takes the hardware wheel; the collapsed one does not.
    void wheelTarget()
    {
        m_bar->setVisible(true);
        QCOMPARE(m_bar->property("isExpanded").toBool(), true);
        QCOMPARE(m_bar->property("handleWheel").toBool(), true);
        QVERIFY(QMetaObject::invokeMethod(m_bar.get(), "toggleExpanded"));
        QCOMPARE(m_bar->height(), 35.0);
        QCOMPARE(m_bar->property("handleWheel").toBool(), false);
        QVERIFY(QMetaObject::invokeMethod(m_bar.get(), "toggleExpanded"));
        QCOMPARE(m_bar->height(), 238.0);
    }
};

// The program's own application class: the test library's inline mouse functions, compiled
// here with the widgets, take the application for one.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCPrintInfoBar test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CPrintInfoBar.moc"
