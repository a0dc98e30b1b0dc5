// The logging and message helpers against a real default logger and the real channels.

#include "LogHelper.h"
#include "MessageRecorder.h"

#include "LogSandbox.h"

using namespace TarvixLog;

namespace {

// Counts how often it is formatted.
struct Counted {
};
// Set to zero by init(); the formatter below raises it, so a test can tell whether, and how often,
// a line's text was built.
int g_formatCount = 0;

} // namespace

// An explicit specialization has to be declared before the first call that would use it, and it
// cannot stand inside the unnamed namespace. Inheriting the string_view formatter supplies
// parse(), so a plain "{}" is accepted.
template <>
struct fmt::formatter<Counted> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(const Counted &, FormatContext &ctx) const -> decltype(ctx.out())
    {
        // format() is const and fmt creates the formatter objects itself, so the count is kept in
        // a global rather than in a member.
        ++g_formatCount;
        return fmt::formatter<fmt::string_view>::format("counted", ctx);
    }
};

namespace {

// writeLog takes its level as a template argument, while the data rows carry it as a run-time
// number; the switch joins the two. A level outside 0 to 4 is written as 5, critical. The
// arguments go on as lvalues.
template <typename... Args>
void writeAt(int level, const std::string &format, Args &&...args)
{
    // Both spellings of a level name the same instance.
    switch (level) {
    case 0: writeLog<spdlog::level::trace>(format, args...); break;
    case 1: writeLog<1>(format, args...); break;
    case 2: writeLog<spdlog::level::info>(format, args...); break;
    case 3: writeLog<3>(format, args...); break;
    case 4: writeLog<spdlog::level::err>(format, args...); break;
    default: writeLog<5>(format, args...); break;
    }
}

// Maps the helper column of the data table to a function: 0 error, 1 warning, 2 info, and every
// other number success. A new helper needs its own case here, or its rows would test the success
// one.
template <typename... Args>
void popWith(int helper, int flags, const QString &format, Args &&...args)
{
    switch (helper) {
    case 0: popErrorMessage(flags, format, args...); break;
    case 1: popWarningMessage(flags, format, args...); break;
    case 2: popInfoMessage(flags, format, args...); break;
    default: popSuccessMessage(flags, format, args...); break;
    }
}

} // namespace

// Each test gets a fresh LogSandbox, whose capture sink keeps the written lines, and a fresh
// MessageRecorder, which keeps tips, bar entries and waiting texts. A test calls a helper, lets
// the bar settle and then compares all the places the text may have reached, including those that
// must stay empty.
class TestLogHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void popHelpersRouteByFlags_data();
    void popHelpersRouteByFlags();
    void writeLogAdmissionAndEcho_data();
    void writeLogAdmissionAndEcho();
    void filteredLinesAreNotFormatted();
    void outsideTextsAreSafe_data();
    void outsideTextsAreSafe();
    void qstringValuesAreUtf8();
    void withoutLoggerTipsAndBarStillWork();
    void printErrorInfoOnlyReachesTheBar();
    void waitingMessageSetsAndClears();

private:
    // Owned per test: built in init() and dropped in cleanup().
    std::unique_ptr<LogSandbox> m_logs;
    std::unique_ptr<MessageRecorder> m_recorder;
    // Points at the sink obtained from m_logs, so it must not be used once cleanup() has reset the
    // sandbox.
    CaptureSink *m_capture = nullptr;
};

void TestLogHelper::init()
{
    m_logs = std::make_unique<LogSandbox>();
    m_capture = &m_logs->capture();
    // With the echo off, a written line adds no entry to the bar. Tests that count bar entries
    // rely on this, and those that check the echo switch it on themselves.
    knobs::setPrintLog(false);
    m_recorder = std::make_unique<MessageRecorder>();
    g_formatCount = 0;
}

void TestLogHelper::cleanup()
{
    // A test that echoes to the bar without waiting for it would hand its entry to the next
    // test's recorder; drain the channel while this one still listens.
    QVERIFY(m_recorder->settleBar());
    // Taken down in the reverse order of init(): the recorder first, the sandbox last. The echo is
    // switched off in between, because a test may have left it on.
    m_recorder.reset();
    knobs::setPrintLog(false);
    m_logs.reset();
}

void TestLogHelper::popHelpersRouteByFlags_data()
{
    QTest::addColumn<int>("helper");  // 0 error, 1 warning, 2 info, 3 success
    // A sum of bits: 1 is the bar, 2 the log, 4 the tip. So 5 reaches bar and tip without a log
    // line, and 6 reaches log and tip. Higher bits count for nothing: 15 behaves as 7, and 8 alone
    // sends nothing.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("logLevel");  // -1: no line
    // Tips number their kinds differently from the bar. A tip is 0 info, 1 success, 2 warning, 3
    // error; the bar has 0 info, 1 warning, 2 error, and success shares 0 there, as it shares
    // level 2 in the log.
    QTest::addColumn<int>("tipType");   // -1: no tip
    QTest::addColumn<int>("barType");   // -1: no entry

    QTest::newRow("warning to bar and tip") << 1 << 5 << -1 << 2 << 1;
    QTest::newRow("warning everywhere") << 1 << 7 << 3 << 2 << 1;
    QTest::newRow("warning to log only") << 1 << 2 << 3 << -1 << -1;
    QTest::newRow("error to bar and log") << 0 << 3 << 4 << -1 << 2;
    QTest::newRow("error everywhere") << 0 << 7 << 4 << 3 << 2;
    QTest::newRow("error, high bits ignored") << 0 << 15 << 4 << 3 << 2;
    QTest::newRow("error, only a high bit") << 0 << 8 << -1 << -1 << -1;
    QTest::newRow("error, no flags") << 0 << 0 << -1 << -1 << -1;
    QTest::newRow("info to bar only") << 2 << 1 << -1 << -1 << 0;
    QTest::newRow("info to log and tip") << 2 << 6 << 2 << 0 << -1;
    QTest::newRow("success to tip only") << 3 << 4 << -1 << 1 << -1;
    QTest::newRow("success everywhere") << 3 << 7 << 2 << 1 << 0;
}

void TestLogHelper::popHelpersRouteByFlags()
{
    QFETCH(int, helper);
    QFETCH(int, flags);
    QFETCH(int, logLevel);
    QFETCH(int, tipType);
    QFETCH(int, barType);

    popWith(helper, flags, QStringLiteral("轴 {} 超限: {}"), 3, QStringLiteral("正向"));
    const std::string expected = "轴 3 超限: 正向";
    // Waiting here makes an empty bar mean that nothing was sent, not that an entry is still on
    // its way.
    QVERIFY(m_recorder->settleBar());

    const auto lines = m_capture->entries("default");
    if (logLevel < 0) {
        QVERIFY(lines.empty());
    } else {
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(int(lines[0].level), logLevel);
        QCOMPARE(lines[0].text, expected);
    }
    if (tipType < 0) {
        QVERIFY(m_recorder->tips.empty());
    } else {
        QCOMPARE(m_recorder->tips.size(), std::size_t(1));
        QCOMPARE(m_recorder->tips[0].first, tipType);
        QCOMPARE(m_recorder->tips[0].second, expected);
    }
    if (barType < 0) {
        QVERIFY(m_recorder->bar.empty());
    } else {
        QCOMPARE(m_recorder->bar.size(), std::size_t(1));
        QCOMPARE(m_recorder->bar[0].first, barType);
        QCOMPARE(m_recorder->bar[0].second, expected);
    }
}

void TestLogHelper::writeLogAdmissionAndEcho_data()
{
    // Levels are spdlog's numbers, from 0 trace to 5 critical, with 6 switching the logger off. A
    // line is admitted when its level is at least the logger's: 3 passes at 3, 0 does not, and 5
    // fails against 6. The echo needs both an admitted line and printLog.
    QTest::addColumn<int>("loggerLevel");
    QTest::addColumn<int>("lineLevel");
    QTest::addColumn<bool>("printLog");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("echoed");

    QTest::newRow("trace admitted, echo on") << 0 << 0 << true << true << true;
    QTest::newRow("trace below warn") << 3 << 0 << true << false << false;
    QTest::newRow("warn at warn") << 3 << 3 << true << true << true;
    QTest::newRow("critical above warn") << 3 << 5 << true << true << true;
    QTest::newRow("echo off") << 0 << 2 << false << true << false;
    QTest::newRow("logger off") << 6 << 5 << true << false << false;
}

void TestLogHelper::writeLogAdmissionAndEcho()
{
    QFETCH(int, loggerLevel);
    QFETCH(int, lineLevel);
    QFETCH(bool, printLog);
    QFETCH(bool, logged);
    QFETCH(bool, echoed);

    logger(LOG_DEFAULT)->set_level(spdlog::level::level_enum(loggerLevel));
    knobs::setPrintLog(printLog);
    writeAt(lineLevel, "CMainWindow::onConnectionStatusChanged, {}", "start");
    QVERIFY(m_recorder->settleBar());

    const std::string expected = "CMainWindow::onConnectionStatusChanged, start";
    QCOMPARE(m_capture->contains("default", spdlog::level::level_enum(lineLevel), expected), logged);
    // contains() alone would also accept a line written twice; the count rules that out.
    QCOMPARE(m_capture->entries().size(), std::size_t(logged ? 1 : 0));
    if (echoed) {
        QCOMPARE(m_recorder->bar.size(), std::size_t(1));
        // The echo has the kind Information whatever the line's level: the warn and critical rows
        // expect it too.
        QCOMPARE(m_recorder->bar[0].first, int(PrintInfo::Information));
        QCOMPARE(m_recorder->bar[0].second, expected);
    } else {
        QVERIFY(m_recorder->bar.empty());
    }
    QVERIFY(m_recorder->tips.empty());
}

void TestLogHelper::filteredLinesAreNotFormatted()
{
    knobs::setPrintLog(true);
    // The logger now refuses trace while the echo is still on. The refusal must come before any
    // formatting, so the counter stays at 0.
    logger(LOG_DEFAULT)->set_level(spdlog::level::warn);
    writeLog<spdlog::level::trace>("value {}", Counted{});
    QCOMPARE(g_formatCount, 0);

    // Admitted and echoed: formatted once for both.
    logger(LOG_DEFAULT)->set_level(spdlog::level::trace);
    writeLog<spdlog::level::trace>("value {}", Counted{});
    QCOMPARE(g_formatCount, 1);
    QVERIFY(m_capture->contains("default", spdlog::level::trace, "value counted"));
}

void TestLogHelper::outsideTextsAreSafe_data()
{
    // Two rules give the expected texts. Without values the format is taken literally, so "{{}}"
    // keeps both pairs of braces. With a value that cannot be formatted in, the format stays as it
    // is and the value follows after a space: "{} {}" with 42 becomes "{} {} 42". The last two
    // rows are valid formats and are filled in normally.
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("withValue");
    QTest::addColumn<QString>("expected");

    QTest::newRow("braces, no values") << "坐标 {x} 与 { 未闭合" << false << "坐标 {x} 与 { 未闭合";
    QTest::newRow("escaped braces, no values") << "{{}}" << false << "{{}}";
    QTest::newRow("placeholder, no values") << "请输入{}" << false << "请输入{}";
    QTest::newRow("stray brace after value") << "值 {} 与 {" << true << "值 {} 与 { 42";
    QTest::newRow("more placeholders than values") << "{} {}" << true << "{} {} 42";
    QTest::newRow("named field") << "{name}" << true << "{name} 42";
    QTest::newRow("malformed format field") << "{:q}" << true << "{:q} 42";
    QTest::newRow("well formed") << "连接失败，错误码：{}" << true << "连接失败，错误码：42";
    QTest::newRow("index") << "{0}-{0}" << true << "42-42";
}

void TestLogHelper::outsideTextsAreSafe()
{
    QFETCH(QString, format);
    QFETCH(bool, withValue);
    QFETCH(QString, expected);
    const std::string want = expected.toStdString();

    // The same format goes through all four helpers, so a change in how one of them handles bad
    // braces shows up here.
    if (withValue) {
        writeLog<spdlog::level::info>(format, 42);
        popErrorMessage(7, format, 42);
        printErrorInfo(format, 42);
        showWaitingMessage(format, 42);
    } else {
        writeLog<spdlog::level::info>(format);
        popErrorMessage(7, format);
        printErrorInfo(format);
        showWaitingMessage(format);
    }
    QVERIFY(m_recorder->settleBar());

    QVERIFY(m_capture->contains("default", spdlog::level::info, want));
    QVERIFY(m_capture->contains("default", spdlog::level::err, want));
    QCOMPARE(m_recorder->tips.size(), std::size_t(1));
    QCOMPARE(m_recorder->tips[0].second, want);
    // One entry comes from popErrorMessage, whose flags 7 include the bar, and one from
    // printErrorInfo. The writeLog line adds none, since init() left the echo off.
    QCOMPARE(m_recorder->bar.size(), std::size_t(2));
    QCOMPARE(m_recorder->bar[0].second, want);
    QCOMPARE(m_recorder->bar[1].second, want);
    QCOMPARE(m_recorder->waiting, std::vector<std::string>{want});
}

void TestLogHelper::qstringValuesAreUtf8()
{
    // The null QString must print as nothing, which leaves "Qml:" followed directly by the space
    // before "Title:".
    writeLog<spdlog::level::info>("RegisterUI  Area:{} Qml:{} Title:{}", QStringLiteral("SettingArea"),
                                  QString(), QStringLiteral("系统设置->语言"));
    QVERIFY(m_capture->contains("default", spdlog::level::info,
                                "RegisterUI  Area:SettingArea Qml: Title:系统设置->语言"));
}

void TestLogHelper::withoutLoggerTipsAndBarStillWork()
{
    // From here on there is no logger to write to. Even a critical line is dropped without an
    // error, and flags 7 still have to deliver the tip and the bar entry.
    shutdownLog();
    writeLog<spdlog::level::critical>("dropped");
    popWarningMessage(7, "仍然显示");
    QVERIFY(m_recorder->settleBar());
    QVERIFY(m_capture->entries().empty());
    QCOMPARE(m_recorder->tips, (std::vector<std::pair<int, std::string>>{{2, "仍然显示"}}));
    QCOMPARE(m_recorder->bar, (std::vector<std::pair<int, std::string>>{{1, "仍然显示"}}));
}

void TestLogHelper::printErrorInfoOnlyReachesTheBar()
{
    // With the echo on, a log line written by printErrorInfo would show up as a second bar entry,
    // so the single entry expected below rules that out as well.
    knobs::setPrintLog(true);
    printErrorInfo("读取失败 {}", -1001);
    QVERIFY(m_recorder->settleBar());
    QCOMPARE(m_recorder->bar, (std::vector<std::pair<int, std::string>>{{2, "读取失败 -1001"}}));
    QVERIFY(m_capture->entries().empty());
    QVERIFY(m_recorder->tips.empty());
}

void TestLogHelper::waitingMessageSetsAndClears()
{
    // The percent sign after the placeholder is ordinary text. The empty call that follows is
    // recorded as an empty string, the sign to clear the indicator.
    showWaitingMessage("等待中 {}%", 30);
    showWaitingMessage("");
    QCOMPARE(m_recorder->waiting, (std::vector<std::string>{"等待中 30%", ""}));
}

QTEST_GUILESS_MAIN(TestLogHelper)
#include "tst_loghelper.moc"
