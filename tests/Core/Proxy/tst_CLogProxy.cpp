// The alarm and operation logs: recording, trimming to 1000, reading, and clearing in each
// user mode, with the operation logger's real folder in the sandbox.

#include "Proxy/CLogProxy.h"
#include "ProxyTestSupport.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/TarvixLog.h>

#include <QSignalSpy>
#include <QtTest>


#include <memory>

// One proxy lives through all the tests, so recorded operations carry over from one to the next;
// init() resets the simulated controller only. The first test counts on starting with an empty
// list, and later ones allow for entries already there or clear them.
class TestCLogProxy : public QObject
{
    Q_OBJECT

    std::unique_ptr<CLogProxy> m_log;

    // getLogList returns parallel lists, the texts at 0 and the times at 1. A missing list reads
    // as an empty one.
    static QStringList describes(const QVariantList &lists) { return lists.value(0).toStringList(); }
    static QString operationFolder() { return QString::fromStdString(TarvixLog::getLoggerPath(TarvixLog::LOG_OPERATION)); }

private slots:
    void initTestCase()
    {
        startTestLog();
        sim::Config config = sim::defaultConfig();
        config.state.link = 2;
        // One alarm is present from the start, so the clearing test can tell a refused clear from
        // one that was done.
        config.state.alarms = {{"1001", "2026-12-15 08:00:00", "急停按下"}};
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
        m_log = std::make_unique<CLogProxy>();
    }

    void init() { sim::reset(); }
    void cleanupTestCase() { m_log.reset(); }

    void recordsNewestFirstAndKeepsAThousand()
    {
        QSignalSpy added(m_log.get(), &CLogProxy::sigAddOperation);
        QSignalSpy removed(m_log.get(), &CLogProxy::removeEndOperation);
        m_log->setCurrentLogType(1);
        // One more than the list holds: 1001 recorded entries must give exactly one removal, and
        // "op 0" is the one that goes.
        for (int i = 0; i < 1001; ++i)
            m_log->recordOperation(QStringLiteral("op %1").arg(i));
        QCOMPARE(added.count(), 1001);
        // The live signal carries a prefix before the text, while the stored entry below is the
        // plain text.
        QCOMPARE(added.last().at(1).toString(), QStringLiteral("用户操作:op 1000"));
        QCOMPARE(removed.count(), 1);
        const QStringList all = describes(m_log->getLogList(1));
        QCOMPARE(all.size(), 1000);
        QCOMPARE(all.first(), QStringLiteral("op 1000"));
        QCOMPARE(all.last(), QStringLiteral("op 1"));
        // Three entries come back, and they are the newest ones.
        QCOMPARE(describes(m_log->getLogList(1, 5, 3)), (QStringList{"op 1000", "op 999", "op 998"}));
        QVERIFY(!m_log->isHadUpdated());
        // A type that is neither alarms nor operations still gives both lists, so a caller can
        // read them without checking their number.
        const QVariantList other = m_log->getLogList(2);
        QCOMPARE(other.size(), 2);
        QVERIFY(describes(other).isEmpty());
    }

    // The log written over more than twice, then cleared while full and written again: the
    // newest thousand in order with their times, then only what came after the clear.
    void keepsTheNewestThousandOverManyRounds()
    {
        // Factory mode, which the clear further down needs.
        sim::update([](sim::State &s) { s.userMode = 4; });
        m_log->setCurrentLogType(1);
        QSignalSpy removed(m_log.get(), &CLogProxy::removeEndOperation);
        // The bounds are widened by a millisecond on each side, because the stored times are texts
        // cut to whole milliseconds.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        for (int i = 0; i < 2500; ++i)
            m_log->recordOperation(QStringLiteral("round %1").arg(i));
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
        const QVariantList lists = m_log->getLogList(1);
        const QStringList all = describes(lists);
        QCOMPARE(all.size(), 1000);
        QCOMPARE(all.first(), QStringLiteral("round 2499"));
        QCOMPARE(all.last(), QStringLiteral("round 1500"));
        // 2500 entries into a list of 1000 push out at least 1500. It is more when earlier tests
        // have left entries, hence no exact number.
        QVERIFY(removed.count() >= 1500);
        const QStringList times = lists.value(1).toStringList();
        QCOMPARE(times.size(), 1000);
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
        for (const QString &text : {times.first(), times.last()}) {
            const QDateTime time = QDateTime::fromString(text, format);
            QVERIFY2(time.isValid() && time >= before && time <= after, qPrintable(text));
        }
        // Newest first holds for the times as well. Equal times are allowed, since many entries
        // fit into one millisecond.
        QVERIFY(QDateTime::fromString(times.first(), format) >= QDateTime::fromString(times.last(), format));

        QCOMPARE(m_log->clearLog(1), 0);
        QVERIFY(describes(m_log->getLogList(1)).isEmpty());
        m_log->recordOperation(QStringLiteral("after the clear"));
        m_log->recordOperation(QStringLiteral("and another"));
        QCOMPARE(describes(m_log->getLogList(1)), (QStringList{"and another", "after the clear"}));
    }

    void alarmsComeFromTheWarningService()
    {
        QSignalSpy live(m_log.get(), &CLogProxy::sigAddWarning);
        QSignalSpy marks(m_log.get(), &CLogProxy::newLog);
        // A new alarm raises the mark only while the page is hidden: the first alarm gives one
        // mark, and the second, with the page visible, adds none.
        m_log->setVisible(false);
        sim::raiseAlarm("2002", "伺服报警");
        QTRY_COMPARE(live.count(), 1);
        QCOMPARE(live.first().first().toString(), QStringLiteral("0x2002    伺服报警"));
        QCOMPARE(marks.count(), 1);
        m_log->setVisible(true);
        sim::raiseAlarm("2003", "超限");
        QTRY_COMPARE(live.count(), 2);
        QCOMPARE(marks.count(), 1);
        // The stored alarm has no "0x" before its code, unlike the live line above.
        QVERIFY(describes(m_log->getLogList(0)).contains(QStringLiteral("2002    伺服报警")));
    }

    // Runs each of the two logs, 0 for alarms and 1 for operations, through user modes 1 to 4.
    // Mode 4 alone may clear; the others get -2, which differs from the -1 of a clear that was
    // allowed but failed.
    void clearingNeedsTheFactoryMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("result");
        for (int type : {0, 1}) {
            const char *name = type == 0 ? "alarms" : "operations";
            QTest::newRow(qPrintable(QStringLiteral("%1, customer").arg(name))) << 1 << type << -2;
            QTest::newRow(qPrintable(QStringLiteral("%1, editor").arg(name))) << 2 << type << -2;
            QTest::newRow(qPrintable(QStringLiteral("%1, administrator").arg(name))) << 3 << type << -2;
            QTest::newRow(qPrintable(QStringLiteral("%1, factory").arg(name))) << 4 << type << 0;
        }
    }

    void clearingNeedsTheFactoryMode()
    {
        QFETCH(int, mode);
        QFETCH(int, type);
        QFETCH(int, result);
        sim::update([mode](sim::State &s) { s.userMode = mode; });
        m_log->recordOperation(QStringLiteral("before"));
        QCOMPARE(m_log->checkLogClearPermission(), result);
        // The proxy checks the right itself: a page that skips the question clears nothing.
        QCOMPARE(m_log->clearLog(type, 0, 0), result);
        const bool cleared = result == 0;
        if (type == 1) {
            // A refused clear leaves both the list and the folder on disk, a permitted one removes
            // both.
            QCOMPARE(describes(m_log->getLogList(1)).isEmpty(), cleared);
            QCOMPARE(QFileInfo::exists(operationFolder()), !cleared);
        } else {
            QCOMPARE(sim::state().alarms.empty(), cleared);
        }
    }

    void failedClearIsReportedAndKeepsTheList()
    {
        sim::update([](sim::State &s) { s.userMode = 4; });
        m_log->recordOperation(QStringLiteral("kept"));
        // The operation folder turned into a link: deleting through it is refused.
        const QString folder = operationFolder();
        QString bare = folder;
        // With a slash at its end the path would mean the folder behind the link, not the link
        // itself, so the slashes go before renaming and linking.
        while (bare.endsWith(QLatin1Char('/')))
            bare.chop(1);
        const QString moved = bare + QStringLiteral(".real");
        QDir().rename(bare, moved);
        // An earlier clear may have deleted the folder, and the rename then moves nothing. This
        // makes sure that the link has a folder to point to.
        QDir().mkpath(moved);
        QVERIFY(QFile::link(moved, bare));
        const int result = m_log->clearLog(1);
        // The link is removed and the real folder put back before anything is compared, because a
        // failing comparison returns at once and would leave the link to the tests that follow.
        QFile::remove(bare);
        QDir().rename(moved, bare);
        QCOMPARE(result, -1);
        QVERIFY(describes(m_log->getLogList(1)).contains(QStringLiteral("kept")));
        // A failed alarm clear too.
        sim::script("IWarnInfo::clearAll").failNext(1);
        QCOMPARE(m_log->clearLog(0), -1);
    }

    // A folder is accepted when it lies beside the sibling logger's folder under the same parent.
    // The parent, the sibling itself and folders elsewhere are refused. The path is judged by
    // where it leads: "/sb/log/default/../../x/" begins inside the log root but ends at "/sb/x".
    void onlyALoggersOwnFolderMayBeDeleted_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("sibling");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the operation folder") << "/sb/log/operation/" << "/sb/log/default/" << true;
        QTest::newRow("the log root") << "/sb/log/" << "/sb/log/default/" << false;
        QTest::newRow("the sibling itself") << "/sb/log/default" << "/sb/log/default/" << false;
        QTest::newRow("elsewhere") << "/sb/data/operation/" << "/sb/log/default/" << false;
        QTest::newRow("up and out") << "/sb/log/default/../../x/" << "/sb/log/default/" << false;
        QTest::newRow("root") << "/" << "/sb/log/default/" << false;
        QTest::newRow("empty") << "" << "/sb/log/default/" << false;
    }

    void onlyALoggersOwnFolderMayBeDeleted()
    {
        QFETCH(QString, folder);
        QFETCH(QString, sibling);
        QFETCH(bool, allowed);
        QCOMPARE(CLogProxy::isOwnLoggerFolder(folder, sibling), allowed);
    }
};

QTEST_MAIN(TestCLogProxy)
#include "tst_CLogProxy.moc"
