// The library registers its own signal types but leaves "std::string" and "InfoType" to the
// system, as the maker's library does: a receiver whose program forgot them gets nothing, and
// Qt says why.  (If the library registered them, the omission would only show on the pendant.)

#include <TarvixLog/PrintInfo.h>

#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

using namespace TarvixLog;

class TestUnregistered : public QObject
{
    Q_OBJECT

private slots:
    void forgottenRegistrationDropsTheEntry();
};

void TestUnregistered::forgottenRegistrationDropsTheEntry()
{
    static_assert(!QMetaTypeId2<std::string>::Defined,
                  "the library must not declare std::string to the meta-type system");
    auto *channel = PrintInfo::getInstance();
    channel->setDelivery(PrintInfo::Delivery::Single);
    int received = 0;
    connect(channel, &PrintInfo::printInfoSignal, this,
            [&](PrintInfo::InfoType, std::string) { ++received; });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot queue arguments of type '(std::string|TarvixLog::PrintInfo::InfoType)'"));
    channel->addPendingMessage(PrintInfo::Warning, "lost");
    QTRY_COMPARE(channel->pendingCount(), 0);
    QTest::qWait(100);
    QCOMPARE(received, 0);

    // Registered as the message bar does it, before it connects: a new connection carries
    // the entries.  (Qt keeps a connection that once failed to queue failed for good.)
    qRegisterMetaType<PrintInfo::InfoType>("InfoType");
    qRegisterMetaType<std::string>("std::string");
    std::string text;
    connect(channel, &PrintInfo::printInfoSignal, this,
            [&](PrintInfo::InfoType, std::string t) { text = std::move(t); });
    channel->addPendingMessage(PrintInfo::Warning, "found");
    QTRY_COMPARE(text, std::string("found"));
}

QTEST_GUILESS_MAIN(TestUnregistered)
#include "tst_unregistered.moc"
