// The user and language services: log-in by mode with the test passwords, the signals the
// proxies connect by signature, the stored password record, the language record and switch.

#include "SimTestSupport.h"

#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixBusiness/IUser.h>

#include <QueuedSignalSpy.h>
#include <QtTest>

#include <cstring>

using namespace TarvixBusiness;

// Runs the simulator's user and language services through their interfaces. initTestCase starts
// the simulator once with known passwords and keeps both service pointers for the test functions.
// QtTest calls init before each function and each data row, so a log-in, changed password or
// scripted failure must not outlive its row. Signals are gathered by LoginReceiver or a spy, while
// the expected results come from return values, the current mode and the records read back.
class LoginReceiver : public QObject
{
    Q_OBJECT
public:
    QList<int> modes;
public slots:
    void onLoginModeChanged(int mode) { modes << mode; }
};

class tst_SimUserLanguage : public QObject
{
    Q_OBJECT

    IUser* m_user = nullptr;
    ILanguage* m_language = nullptr;

private slots:
    void initTestCase()
    {
        sim::Config cfg = sim::defaultConfig();
        // Mode 1 has no entry here, and the log-in rows expect it to take any password. The tests
        // repeat these strings literally, so a change has to be made there as well.
        cfg.state.passwords = {{2, "ed12"}, {3, "adm"}, {4, "fac999"}};
        QVERIFY(simtest::start(cfg));
        m_user = sim::user();
        m_language = sim::language();
        // A failed check in initTestCase makes QtTest skip the test functions, so none of them
        // meets a null service pointer.
        QVERIFY(m_user && m_language);
        QCOMPARE(business<IUser>(sim::controller(), Service_User), m_user);   // one object
    }

    // Later tests count on this: two of them change the editor's password and others still log in
    // with "ed12", and a failAlways script must be gone before the next row reads the record.
    void init() { sim::reset(); }

    void login_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("customer, empty") << 1 << "" << true;
        QTest::newRow("customer, any") << 1 << "whatever" << true;
        QTest::newRow("editor") << 2 << "ed12" << true;
        QTest::newRow("editor, wrong") << 2 << "ed13" << false;
        QTest::newRow("editor, empty") << 2 << "" << false;
        QTest::newRow("administrator") << 3 << "adm" << true;
        QTest::newRow("factory") << 4 << "fac999" << true;
        // 0 and 5 lie just outside the accepted modes 1 to 4.
        QTest::newRow("mode 0") << 0 << "" << false;
        QTest::newRow("mode 5") << 5 << "" << false;
    }
    void login()
    {
        QFETCH(int, mode);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        LoginReceiver r;
        // Connected by signature, as the version page does.
        QVERIFY(QObject::connect(m_user, SIGNAL(sigLogin(int)), &r, SLOT(onLoginModeChanged(int))));
        // login gets a copy, so the comparisons below use the row's own mode whatever the call
        // does with its argument.
        int m = mode;
        const int result = m_user->login(m, password.toStdString());
        QCOMPARE(result == 0, ok);
        // A refused log-in is expected to leave customer mode: "editor, wrong" asks for 2 and must
        // still read 1.
        QCOMPARE(m_user->currentMode(), ok ? mode : 1);
        // The success branch can wait for its signal, but the refusal branch looks only once, so
        // pending work is flushed before either.
        sim::flush();
        if (ok)
            QTRY_COMPARE(r.modes, QList<int>{mode});
        else
            QVERIFY(r.modes.isEmpty());
    }

    void passwordsNeverReachTheCallLog()
    {
        int m = 2;
        m_user->login(m, "ed12");
        m_user->verifyPassword(3, "adm");
        m_user->changePassword(m, "new1");
        // Searches the arguments of each recorded call for all three passwords; on a hit the
        // message shows the arguments concerned.
        for (const sim::Call& c : sim::calls())
            QVERIFY2(c.args.find("ed12") == std::string::npos && c.args.find("adm") == std::string::npos
                         && c.args.find("new1") == std::string::npos,
                     c.args.c_str());
    }

    void logoutReturnsToCustomer()
    {
        int m = 3;
        QCOMPARE(m_user->login(m, "adm"), 0);
        // Attached after the log-in, so the single count belongs to logout alone.
        QueuedSignalSpy out(m_user, SIGNAL(sigLogOut()));
        QCOMPARE(m_user->logout(), 0);
        QTRY_COMPARE(out.count(), 1);
        QCOMPARE(m_user->currentMode(), 1);
    }

    void changeAndVerify()
    {
        int m = 2;
        QVERIFY(m_user->verifyPassword(2, "ed12"));
        QCOMPARE(m_user->changePassword(m, "abc"), 0);
        QVERIFY(!m_user->verifyPassword(2, "ed12"));
        QVERIFY(m_user->verifyPassword(2, "abc"));
        // Eight characters are refused with a code, whereas the three of "abc" were accepted
        // above.
        QCOMPARE(m_user->changePassword(m, "toolong7"), int(sim::Refused));
    }

    // The record holds the administrator's password whatever mode the pendant is in: the
    // operator who forgot it is in customer mode.
    void storedPasswordRecordIsBoundedAndKeepsItsPresetOnFailure_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("password");
        // The rows leave out mode 3, whose password is read: a record that followed the current
        // mode would show up here.
        QTest::newRow("customer") << 1 << QString();
        QTest::newRow("editor") << 2 << QStringLiteral("ed12");
        QTest::newRow("factory") << 4 << QStringLiteral("fac999");
    }
    void storedPasswordRecordIsBoundedAndKeepsItsPresetOnFailure()
    {
        QFETCH(int, mode);
        QFETCH(QString, password);
        int m = mode;
        QCOMPARE(m_user->login(m, password.toStdString()), 0);
        QCOMPARE(m_user->currentMode(), mode);
        StoredPasswordRecord rec{};
        // -1 is no log-in mode, so the 3 expected below must have been written by the call.
        rec.mode = -1;
        QCOMPARE(m_user->readStoredPassword(&rec), 0);
        QCOMPARE(rec.mode, 3);
        QCOMPARE(std::string(rec.password), std::string("adm"));
        // "adm" ends at index 3; index 6 checks that the rest of the field holds no leftover text.
        QCOMPARE(rec.password[6], '\0');
        sim::script("IUser::readStoredPassword").failAlways();
        // A fresh record, because rec already holds the values of the successful read and could
        // not show that a failed one writes nothing.
        StoredPasswordRecord untouched{};
        untouched.mode = -1;
        QCOMPARE(m_user->readStoredPassword(&untouched), int(sim::Refused));
        QCOMPARE(untouched.mode, -1);
        QCOMPARE(untouched.password[0], '\0');
    }

    void outOfRangeModeCanBeHandedOut()
    {
        // Sets the state directly, past any log-in check. currentMode hands the 7 out unclamped,
        // so callers cannot count on 1 to 4.
        sim::update([](sim::State& s) { s.userMode = 7; });
        QCOMPARE(m_user->currentMode(), 7);
    }

    void languageRecord()
    {
        QVERIFY(m_language->isReady());
        LanguageInfo info;
        m_language->getLanguageInfo(&info);
        QVERIFY(info.languageChosen);
        QCOMPARE(info.current.code, std::string("ZH-CN"));
        QCOMPARE(info.current.displayName, std::wstring(L"简体中文"));
        QCOMPARE(info.all.size(), size_t(2));
        QCOMPARE(info.all.begin()->first, std::string("EN"));   // key order
    }

    void languageSwitch_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("expected");
        QTest::newRow("known") << "EN" << true << true;
        QTest::newRow("unknown") << "FR" << true << false;
        // Asks for a known code, so only the succeeds flag can make this row fail.
        QTest::newRow("refused") << "EN" << false << false;
    }
    void languageSwitch()
    {
        QFETCH(QString, code);
        QFETCH(bool, succeeds);
        QFETCH(bool, expected);
        sim::update([&](sim::State& s) { s.languageSwitchSucceeds = succeeds; });
        QCOMPARE(m_language->switchLanguage(code.toStdString()), expected);
        LanguageInfo info;
        m_language->getLanguageInfo(&info);
        // A failed switch must keep the former language: "FR" returns false and the record still
        // says "ZH-CN".
        QCOMPARE(info.current.code, expected ? code.toStdString() : std::string("ZH-CN"));
    }

    void notReady()
    {
        sim::update([](sim::State& s) { s.languageReady = false; s.languageChosen = false; });
        QVERIFY(!m_language->isReady());
        LanguageInfo info;
        // Preset to the opposite of the expected value, which proves that getLanguageInfo fills
        // the record even while the service is not ready.
        info.languageChosen = true;
        m_language->getLanguageInfo(&info);
        QVERIFY(!info.languageChosen);
    }
};

QTEST_GUILESS_MAIN(tst_SimUserLanguage)
#include "tst_SimUserLanguage.moc"
