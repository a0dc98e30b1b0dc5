#pragma once
// A real peer (a server a suite starts) that cannot run on this machine: the rows that need
// it are skipped with the reason, and the suite's program then ends with kSkippedExit,
// which CTest shows as skipped (the SKIP_RETURN_CODE of every suite that links this), never
// as passed.  A failure elsewhere in the suite still fails it.  A run that keeps none of its
// suite's functions (ChosenFunctions.h) ends with the same code.
//
//   QSKIP_PEER(reason);               in a QtTest row, with PENDARA_PEER_QTEST_MAIN(Test)
//                                     or PENDARA_PEER_QTEST_GUILESS_MAIN(Test) as main
//   GTEST_SKIP_PEER() << reason;      in a GoogleTest case, with PENDARA_PEER_GTEST_MAIN()

namespace pendara::test {

constexpr int kSkippedExit = 77;

void notePeerSkipped();
// The program's exit code from the framework's result: a passing run with a peer skipped
// is kSkippedExit; a failing run never is.
int suiteExit(int frameworkResult);

} // namespace pendara::test

#define QSKIP_PEER(reason)                                                                                             \
    do {                                                                                                               \
        ::pendara::test::notePeerSkipped();                                                                            \
        QSKIP(reason);                                                                                                 \
    } while (false)

#define GTEST_SKIP_PEER()                                                                                              \
    if ((::pendara::test::notePeerSkipped(), false)) {                                                                 \
    } else                                                                                                             \
        GTEST_SKIP()

// QTEST_MAIN's and QTEST_GUILESS_MAIN's programs with the exit code above, running the
// functions ChosenFunctions.h keeps (include it before).
#define PENDARA_PEER_QTEST_MAIN(TestObject)                                                                            \
    static int pendaraQtestMain(int argc, char *argv[]) { QTEST_MAIN_IMPL(TestObject) }                                 \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        ::pendara::test::ChosenFunctions chosen(TestObject::staticMetaObject, argc, argv);                             \
        return chosen.exitOf(#TestObject, pendaraQtestMain);                                                           \
    }

#define PENDARA_PEER_QTEST_GUILESS_MAIN(TestObject)                                                                    \
    static int pendaraQtestMain(int argc, char *argv[])                                                                \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        QCoreApplication app(argc, argv);                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        ::pendara::test::ChosenFunctions chosen(TestObject::staticMetaObject, argc, argv);                             \
        return chosen.exitOf(#TestObject, pendaraQtestMain);                                                           \
    }

// In place of GoogleTest's own main.
#define PENDARA_PEER_GTEST_MAIN()                                                                                      \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        ::testing::InitGoogleTest(&argc, argv);                                                                        \
        return ::pendara::test::suiteExit(RUN_ALL_TESTS());                                                            \
    }
