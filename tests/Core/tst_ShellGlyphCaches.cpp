// The running shell's glyph caches on the OpenGL scene graph (an X server): after the boot's
// glyph warm-up only the caches it grew (the messages' fonts) keep the programs that copy a
// cache when it grows; the pages' texts grow others, which give theirs back with the pages.

#include "AppFonts.h"
#include "GlyphCaches.h"
#include "Proxy/CBodyProxy.h"

#include <ShellTestKit.h>

#include <Simulator/Sim.h>

#include <QSet>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <chrono>
#include <future>

using namespace ShellTest;

class tst_ShellGlyphCaches : public QObject
{
    Q_OBJECT

private:
    ShellTest::Shell m_shell;

    // The caches holding their copy program, read at the next frame.
    static QSet<const void *> withPrograms(std::vector<Pendara::GlyphCacheState> *all = nullptr)
    {
        std::future<std::vector<Pendara::GlyphCacheState>> read = Pendara::glyphCacheStates(window());
        if (!QTest::qWaitFor([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             kWaitMs))
            return {};
        const std::vector<Pendara::GlyphCacheState> states = read.get();
        QSet<const void *> programs;
        for (const Pendara::GlyphCacheState &state : states)
            if (state.program)
                programs << state.cache;
        if (all)
            *all = states;
        return programs;
    }

private slots:
    void initTestCase()
    {
        // The program's own fonts, as it draws with them.
        Pendara::setUpApplicationText(nullptr);
        Options options;
        options.plugins = QStringList{QStringLiteral(MARLISH_FILE), QStringLiteral(TERNOVAL_FILE)};
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.start(sim::defaultConfig()), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
        QVERIFY2(window()->openglContext(), "no OpenGL scene graph: the suite runs on an X server with it");
        QObject *warmUp = find("glyphWarmUp");
        QVERIFY(warmUp);
        QTRY_VERIFY_WITH_TIMEOUT(warmUp->property("done").toBool(), 60000);
    }

    void pagesGrowCachesThatGiveTheirProgramsBack()
    {
        std::vector<Pendara::GlyphCacheState> states;
        const QSet<const void *> messages = withPrograms(&states);
        QVERIFY2(!messages.isEmpty(), "the warm-up grew the messages' caches");
        for (const Pendara::GlyphCacheState &state : states)
            if (state.program)
                QVERIFY2(state.pixelSize == 14 || state.pixelSize == 11,
                         qPrintable(QStringLiteral("a %1 px cache kept its program").arg(state.pixelSize)));

        // Every page, left again: their texts grew caches, which linked. None is let go of
        // meanwhile, however slowly the walk goes.
        QObject *frame = find("bodyFrame");
        const QVariant kept = frame->property("keptOutOfSight");
        frame->setProperty("keptOutOfSight", 1000);
        frame->setProperty("releaseAfterMs", 3600000);
        const QStringList pages = menuPages();
        QVERIFY(pages.size() > 10);
        for (const QString &page : pages) {
            QVERIFY2(openPage(page), qPrintable(page));
            QVERIFY(goHome());
        }
        const QSet<const void *> afterPages = withPrograms();
        QVERIFY2(afterPages.contains(messages), "the messages' caches keep theirs");
        QVERIFY2(afterPages.size() > messages.size(), "the pages' texts grew caches of their own");

        // The program gives the memory back after the last page it lets go of: the give-back
        // waited for is one that found no page made.
        auto *body = qobject_cast<CBodyProxy *>(proxy("_body"));
        QVERIFY(body);
        bool givenBackWithNoPage = false;
        const QMetaObject::Connection watch = connect(body, &CBodyProxy::sigPageMemoryGivenBack, this, [&] {
            givenBackWithNoPage = givenBackWithNoPage || call(frame, "madeCount").toInt() == 0;
        });
        frame->setProperty("keptOutOfSight", kept);
        frame->setProperty("releaseAfterMs", 100);
        QTRY_VERIFY_WITH_TIMEOUT(givenBackWithNoPage, 60000);
        disconnect(watch);
        QCOMPARE(withPrograms(), messages);

        // Made again, a page draws its texts from the caches as before.
        QVERIFY(openPage(QStringLiteral("工程管理")));
        QVERIFY(goHome());
    }

    void cleanupTestCase() { m_shell.stop(); }
};

QTEST_MAIN(tst_ShellGlyphCaches)
#include "tst_ShellGlyphCaches.moc"
