// The user modes against the simulated controller's user service: log-in for each mode with
// right and wrong passwords, and the rights the proxy itself checks (the stored password only
// after the backup password, a new password only after the old one).

#include "Proxy/CLoginProxy.h"
#include "ProxyTestSupport.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/CaptureSink.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// One proxy serves all the tests, while init() puts the controller's users and the environment
// variable back before each.
class TestCLoginProxy : public QObject
{
    Q_OBJECT

    std::unique_ptr<CLoginProxy> m_login;

    // Sets the mode at the controller directly, past the proxy's login and its checks.
    static void setMode(int mode)
    {
        sim::update([mode](sim::State &s) { s.userMode = mode; });
    }

private slots:
    void initTestCase()
    {
        startTestLog();
        sim::Config config = sim::defaultConfig();
        config.state.link = 2;
        // Keyed by the mode's value, not by the index that login takes: index 1 logs into mode 2.
        // Mode 1, the customer, has no password.
        config.state.passwords = {{2, "222222"}, {3, "333333"}, {4, "444444"}};
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
        qputenv("PENDARA_BACKUP_PASSWORD", "spare-key-01");
        m_login = std::make_unique<CLoginProxy>();
    }

    void init()
    {
        sim::reset();
        // Set again each time, because one test removes the variable.
        qputenv("PENDARA_BACKUP_PASSWORD", "spare-key-01");
    }

    void cleanupTestCase() { m_login.reset(); }

    // A refused log-in leaves the mode at 1, where the reset put it, so the refused rows expect 1
    // whichever mode they ask for.
    void loginByMode_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("mode");
        QTest::newRow("customer, no password") << 0 << "" << true << 1;
        QTest::newRow("editor, right") << 1 << "222222" << true << 2;
        QTest::newRow("editor, wrong") << 1 << "333333" << false << 1;
        QTest::newRow("administrator, right") << 2 << "333333" << true << 3;
        QTest::newRow("administrator, empty") << 2 << "" << false << 1;
        QTest::newRow("factory, right") << 3 << "444444" << true << 4;
        QTest::newRow("factory, wrong") << 3 << "44444" << false << 1;
    }

    void loginByMode()
    {
        QFETCH(int, index);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(int, mode);
        QSignalSpy logins(m_login.get(), &CLoginProxy::sigLogin);
        const int result = m_login->login(index, password);
        QCOMPARE(result == 0, accepted);
        QCOMPARE(m_login->getCurrentLoginModeValue(), mode);
        if (accepted) {
            QTRY_COMPARE(logins.count(), 1);
            QCOMPARE(logins.first().first().toInt(), mode);
            // The names are listed from mode 1 on, so mode 3 has its name at position 2.
            QCOMPARE(m_login->getCurrentLoginModeName(), m_login->getUserModeNameList().at(mode - 1));
        }
    }

    // The valid indexes are 0 to 3, so these are the nearest wrong values on either side.
    void modeIndexOutsideTheTableCallsNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("four") << 4;
        QTest::newRow("negative") << -1;
    }

    void modeIndexOutsideTheTableCallsNothing()
    {
        QFETCH(int, index);
        auto capture = TarvixLog::CaptureSink::attach();
        sim::clearCalls();
        QCOMPARE(m_login->login(index, QStringLiteral("444444")), -1);
        // A wrong index is refused in the proxy, before the user service is asked, even with a
        // password that would fit one of the modes.
        QCOMPARE(sim::callCount("IUser::login"), 0);
        QVERIFY(capture->contains("default", spdlog::level::err, QStringLiteral("modeIdx '%1' error").arg(index).toStdString()));
    }

    // The value is passed on as the controller gives it. The name comes from a list of four, so a
    // mode beyond it gives an empty name instead of reading past the end.
    void unknownModeHasNoName()
    {
        setMode(7);
        QCOMPARE(m_login->getCurrentLoginModeValue(), 7);
        QCOMPARE(m_login->getCurrentLoginModeName(), QString());
        QCOMPARE(m_login->getUserModeNameList(), (QStringList{"客户模式", "编辑模式", "管理员模式", "厂家模式"}));
    }

    void passwordChangeNeedsTheOldPassword()
    {
        QCOMPARE(m_login->login(1, QStringLiteral("222222")), 0);
        // Without a verification the proxy refuses, whatever the page did.
        QCOMPARE(m_login->modifyPassword(QStringLiteral("999999")), -2);
        QCOMPARE(sim::callCount("IUser::changePassword"), 0);
        // A wrong old password opens nothing.
        QCOMPARE(m_login->verifyUserPassword(QStringLiteral("000000")), -1);
        QCOMPARE(m_login->modifyPassword(QStringLiteral("999999")), -2);
        // The right one opens exactly one change.
        QCOMPARE(m_login->verifyUserPassword(QStringLiteral("222222")), 0);
        QCOMPARE(m_login->modifyPassword(QStringLiteral("99999")), -1); // not six characters
        // Verified again, so that the next change does not depend on what the refused one left of
        // the earlier verification.
        QCOMPARE(m_login->verifyUserPassword(QStringLiteral("222222")), 0);
        QCOMPARE(m_login->modifyPassword(QStringLiteral("999999")), 0);
        // The change lands on mode 2, the one logged in, and the stored value proves that it
        // reached the controller.
        QCOMPARE(sim::state().passwords.at(2), std::string("999999"));
        QCOMPARE(m_login->modifyPassword(QStringLiteral("888888")), -2);
        // A verification of one mode does not carry over to another.
        QCOMPARE(m_login->verifyUserPassword(QStringLiteral("999999")), 0);
        // Logging in as another mode must end the verification made just above, so the change is
        // refused although nothing has used it up.
        QCOMPARE(m_login->login(2, QStringLiteral("333333")), 0);
        QCOMPARE(m_login->modifyPassword(QStringLiteral("777777")), -2);
    }

    void storedPasswordOnlyAfterTheBackupPassword()
    {
        QCOMPARE(m_login->login(2, QStringLiteral("333333")), 0);
        QCOMPARE(m_login->readManagerPwd(), QString());
        // The refusal comes before the controller is asked, so the stored password is not even
        // read.
        QCOMPARE(sim::callCount("IUser::readStoredPassword"), 0);
        // Differs from the configured value in the case of one letter only, so the comparison must
        // be case-sensitive. 1 is the answer for a refusal, 0 for a match.
        QCOMPARE(m_login->checkManagerPwd(QStringLiteral("Spare-key-01")), 1);
        QCOMPARE(m_login->readManagerPwd(), QString());
        QCOMPARE(m_login->checkManagerPwd(QStringLiteral("spare-key-01")), 0);
        QCOMPARE(m_login->readManagerPwd(), QStringLiteral("333333"));
        // Once per check.
        QCOMPARE(m_login->readManagerPwd(), QString());
    }

    void noBackupPasswordConfiguredRefusesEveryEntry()
    {
        qunsetenv("PENDARA_BACKUP_PASSWORD");
        // With nothing configured, an empty entry equals the empty setting. It must be refused all
        // the same, or leaving the box empty would open the stored password.
        QCOMPARE(m_login->checkManagerPwd(QString()), 1);
        QCOMPARE(m_login->checkManagerPwd(QStringLiteral("spare-key-01")), 1);
        QCOMPARE(m_login->readManagerPwd(), QString());
    }

    void failedReadLeavesTheBoxesEmpty()
    {
        QCOMPARE(m_login->checkManagerPwd(QStringLiteral("spare-key-01")), 0);
        // The check has been passed, so the empty result comes from the failed read and not from a
        // missing right.
        sim::script("IUser::readStoredPassword").failNext(1);
        QCOMPARE(m_login->readManagerPwd(), QString());
    }

    void testModeIsRelayed()
    {
        // The change is made at the controller, not through the proxy, so the signal shows that
        // the proxy follows the controller's state.
        QSignalSpy testMode(m_login.get(), &CLoginProxy::sigTestMode);
        sim::update([](sim::State &s) { s.testMode = 1; });
        QTRY_COMPARE(testMode.count(), 1);
        QCOMPARE(testMode.first().first().toInt(), 1);
    }

    void logOutReturnsToCustomer()
    {
        // Starts from the highest mode, so that ending in mode 1 is a real change.
        QCOMPARE(m_login->login(3, QStringLiteral("444444")), 0);
        QSignalSpy out(m_login.get(), &CLoginProxy::sigLogOut);
        QCOMPARE(m_login->logOut(), 0);
        QTRY_COMPARE(out.count(), 1);
        QCOMPARE(m_login->getCurrentLoginModeValue(), 1);
    }
};

QTEST_MAIN(TestCLoginProxy)
#include "tst_CLoginProxy.moc"
