// runAndWait with real pool threads and a real event loop: nested waits keep the waiting
// indicator until the outermost one ends.

#include <RunAndWait.h>

#include <TarvixLog/PrintInfo.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <string>
#include <vector>

// Checks the texts runAndWait sends through PrintInfo's waiting signal while its caller waits.
// init() records each text in m_texts and cleanup() cuts the connection, so a test sees just its
// own texts. In the expected lists a non-empty text opens a wait and one empty string closes the
// outermost.
class TestRunAndWait : public QObject
{
    Q_OBJECT

    std::vector<std::string> m_texts;

private slots:
    void init()
    {
        m_texts.clear();
        // The direct connection stores the text before the emit returns, and using this as context
        // lets cleanup() remove it.
        connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::waitingInfoSignal, this,
                [this](std::string text) { m_texts.push_back(text); }, Qt::DirectConnection);
    }
    void cleanup() { disconnect(TarvixLog::PrintInfo::getInstance(), nullptr, this, nullptr); }

    void singleWait()
    {
        const int result = runAndWait([]() { QThread::msleep(20); return 7; }, "Waiting");
        QCOMPARE(result, 7);
        QCOMPARE(m_texts, (std::vector<std::string>{"Waiting", ""}));
    }

    void nestedWaitKeepsTheIndicator()
    {
        std::vector<std::string> afterInner;
        // The timer fires inside the outer wait's event loop: the inner wait runs from about 30 to
        // 60 ms, while the outer task sleeps until 300 ms.
        QTimer::singleShot(30, this, [&]() {
            runAndWait([]() { QThread::msleep(30); return 0; }, "Inner");
            afterInner = m_texts;
        });
        const int result = runAndWait([]() { QThread::msleep(300); return 1; }, "Outer");
        QCOMPARE(result, 1);
        // The inner wait ended first, without clearing the text of the outer one.
        QCOMPARE(afterInner, (std::vector<std::string>{"Outer", "Inner"}));
        QCOMPARE(m_texts, (std::vector<std::string>{"Outer", "Inner", ""}));
    }

    void throwingTaskStillEndsTheWait()
    {
        const int result = runAndWait([]() -> int { throw std::runtime_error("broken"); }, "Waiting");
        QCOMPARE(result, 0);
        QCOMPARE(m_texts.back(), std::string());
        // An exception must not leave a wait counted as open.
        QCOMPARE(pendara::detail::waitDepth().load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRunAndWait)
#include "tst_RunAndWait.moc"
