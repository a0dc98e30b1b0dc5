// The running shell's glyph caches on the OpenGL scene graph (an X server): after the boot's
// glyph warm-up only the caches it grew (the messages' fonts) keep the programs that copy a
// cache when it grows; the pages' texts grow others, which give theirs back with the pages.

#include "AppFonts.h"
#include "GlyphCaches.h"

#include <ShellTestKit.h>

#include <Simulator/Sim.h>

#include <QSet>
#include <QSignalSpy>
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
    // Opens the page as the menu does and waits until its first-level page has been made, is
    // the one shown, and has been drawn.
    static bool open(const QString &name)
    {
        QStringList path;
        QMetaObject::invokeMethod(proxy("_body"), "getPathByName", Q_RETURN_ARG(QStringList, path),
                                  Q_ARG(QString, name));
        QObject *frame = find("bodyFrame");
        const QString first = path.size() == 1 ? name : path.value(1);
        const QVariant index = frame->property("pageMap").toMap().value(first);
        if (!index.isValid() || !call(find("mainView"), "openPage", name).toBool())
            return false;
        return QTest::qWaitFor([&] {
                   auto *page = qobject_cast<QQuickItem *>(call(frame, "pageAt", index).value<QObject *>());
                   return frame->property("currentIndex") == index && page && shown(page);
               }, kWaitMs)
               && waitForFrame();
    }
    static bool goHome()
    {
        return call(find("mainView"), "openPage", QStringLiteral("首页")).toBool() && waitForFrame();
    }
    // Every page the menu opens (the functional-safety pages only through their password).
    static QStringList menuPages()
    {
        QStringList pages;
        for (const QVariant &entry : find("bodyFrame")->property("pageModel").toList()) {
            const QVariantMap page = entry.toMap();
            if (page.value("title").toString() == QStringLiteral("功能安全"))
                continue;
            const QVariantList items = page.value("items").toList();
            if (items.isEmpty())
                pages << page.value("title").toString();
            for (const QVariant &item : items)
                pages << item.toMap().value("title").toString();
        }
        return pages;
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
            QVERIFY2(open(page), qPrintable(page));
            QVERIFY(goHome());
        }
        const QSet<const void *> afterPages = withPrograms();
        QVERIFY2(afterPages.contains(messages), "the messages' caches keep theirs");
        QVERIFY2(afterPages.size() > messages.size(), "the pages' texts grew caches of their own");

        frame->setProperty("keptOutOfSight", kept);
        frame->setProperty("releaseAfterMs", 100);
        QSignalSpy givenBack(proxy("_body"), SIGNAL(sigPageMemoryGivenBack()));
        QTRY_VERIFY_WITH_TIMEOUT(call(frame, "madeCount").toInt() == 0, 60000);
        QMetaObject::invokeMethod(proxy("_body"), "pagesReleased");
        QVERIFY(givenBack.wait(kWaitMs));
        QCOMPARE(withPrograms(), messages);

        // Made again, a page draws its texts from the caches as before.
        QVERIFY(open(QStringLiteral("工程管理")));
        QVERIFY(goHome());
    }

    void cleanupTestCase() { m_shell.stop(); }
};

QTEST_MAIN(tst_ShellGlyphCaches)
#include "tst_ShellGlyphCaches.moc"
