#pragma once
// Test functions that mean something in one kind of run only: the PC layout's controls, the
// pictures of a real X server.  Marked at their declaration, they are left out of the other
// runs before QtTest starts, so such a run lists and passes only what it really ran; no row
// skips inside a suite that CTest counts as passed.
//
//   private slots:
//       PENDARA_PC_LAYOUT_ONLY void aJogKeyRow();        // only where PENDARA_IS_PENDANT=0
//       PENDARA_REAL_SCREEN_ONLY void pictures();        // only off the offscreen platform
//   ...
//   PENDARA_CHOSEN_QTEST_MAIN(TestSuite)
//
// A suite too long for one CTest entry runs in parts: with PENDARA_TEST_PART=k/n a run keeps
// every n-th of its functions from the k-th on, so a new function falls into some part.
//
// A command line that names functions of the suite runs what it names.
//
// A run that keeps none of the functions (an offscreen run of a suite of pictures only) runs
// nothing: it ends with the skip code (PeerSkip.h; link PendaraPeerSkip), and CTest shows it
// as skipped, never as passed. (Given no function, QtTest would run them all.)

#include "PeerSkip.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <vector>

#ifndef Q_MOC_RUN
// Tags moc records on the method (QMetaMethod::tag()); empty for the compiler.
#define PENDARA_PC_LAYOUT_ONLY
#define PENDARA_REAL_SCREEN_ONLY
#endif

namespace pendara::test {

// The arguments QtTest gets: those given, plus the functions this run keeps when some are
// left out and none were named.
class ChosenFunctions
{
public:
    ChosenFunctions(const QMetaObject &suite, int argc, char *argv[])
    {
        for (int i = 0; i < argc; ++i)
            m_args.push_back(argv[i]);
        const bool pcLayout = qgetenv("PENDARA_IS_PENDANT") == "0";
        QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "-platform") == 0)
                platform = argv[i + 1];
        const bool realScreen = !platform.startsWith("offscreen") && !platform.startsWith("minimal");
        const QList<QByteArray> part = qgetenv("PENDARA_TEST_PART").split('/');
        const int partOf = part.size() == 2 ? part.at(1).toInt() : 0;
        const int thisPart = partOf > 1 ? part.at(0).toInt() - 1 : 0;
        int inRun = 0;

        QList<QByteArray> kept;
        bool leftOut = false;
        QList<QByteArray> all;
        for (int m = 0; m < suite.methodCount(); ++m) {
            const QMetaMethod method = suite.method(m);
            if (!isTestFunction(method))
                continue;
            all << method.name();
            const QByteArray tag = method.tag();
            const bool out = (tag == "PENDARA_PC_LAYOUT_ONLY" && !pcLayout)
                             || (tag == "PENDARA_REAL_SCREEN_ONLY" && !realScreen);
            const bool otherPart = !out && partOf > 1 && inRun++ % partOf != thisPart;
            leftOut = leftOut || out || otherPart;
            if (!out && !otherPart)
                kept << method.name();
        }
        if (!leftOut)
            return;
        for (int i = 1; i < argc; ++i) {
            const QByteArray name = QByteArray(argv[i]).split(':').value(0);
            if (all.contains(name))
                return;
        }
        m_keepsNone = kept.isEmpty();
        m_names = kept;
        for (QByteArray &name : m_names)
            m_args.push_back(name.data());
    }

    int argc() const { return int(m_args.size()); }
    char **argv() { return m_args.data(); }
    // The program's exit code: the skip code when the run keeps none (QtTest is never
    // started), else the suite's own result through suiteExit.
    template <typename RunQtTest>
    int exitOf(const char *suite, RunQtTest runQtTest)
    {
        if (m_keepsNone) {
            std::printf("SKIP: no function of %s is for this run (layout, screen or part)\n", suite);
            return kSkippedExit;
        }
        return suiteExit(runQtTest(argc(), argv()));
    }

private:
    // As QtTest picks them: private slots without arguments, neither the framework's own nor
    // a data function.
    static bool isTestFunction(const QMetaMethod &method)
    {
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0 || method.returnType() != QMetaType::Void)
            return false;
        const QByteArray name = method.name();
        return name != "initTestCase" && name != "cleanupTestCase" && name != "init" && name != "cleanup"
               && !name.endsWith("_data");
    }

    std::vector<char *> m_args;
    QList<QByteArray> m_names;
    bool m_keepsNone = false;
};

} // namespace pendara::test

// QTEST_MAIN's program with the functions of this run.
#define PENDARA_CHOSEN_QTEST_MAIN(TestObject)                                                                          \
    static int pendaraChosenQtestMain(int argc, char *argv[]) { QTEST_MAIN_IMPL(TestObject) }                           \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        ::pendara::test::ChosenFunctions chosen(TestObject::staticMetaObject, argc, argv);                             \
        return chosen.exitOf(#TestObject, pendaraChosenQtestMain);                                                     \
    }
