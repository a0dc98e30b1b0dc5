// Every page of the body opened and left, then opened and left again, in the running shell:
// the second round makes no proxy and no item that stays.  A proxy is a context of the one
// QML engine, which keeps it reachable, so a lost one is seen by counting, not by a checker.

#include <LiveObjects.h>
#include <ShellTestKit.h>

#include <Simulator/Sim.h>

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QStringList>
#include <QtTest>

using namespace ShellTest;

namespace {

struct Counts {
    int proxies = 0;
    int items = 0;
};

Counts live()
{
    // What was given up waits for the event loop to delete it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Counts counts;
    counts.proxies = LiveObjects::count([](QObject *o) { return o->inherits("GProxyBase"); });
    counts.items = LiveObjects::count([](QObject *o) { return qobject_cast<QQuickItem *>(o) != nullptr; });
    return counts;
}

} // namespace

class TestPageLifetimes : public QObject
{
    Q_OBJECT

    Shell m_shell;
    QStringList m_pages;  // every page the body offers, as the menu names it

    static QStringList pathOf(const QString &name)
    {
        QStringList path;
        QMetaObject::invokeMethod(proxy("_body"), "getPathByName", Q_RETURN_ARG(QStringList, path),
                                  Q_ARG(QString, name));
        return path;
    }

    // Opens the page as the menu does and waits until its first-level page has been made,
    // is the one shown, and has been drawn.
    bool open(const QString &name)
    {
        QObject *frame = find("bodyFrame");
        const QStringList path = pathOf(name);
        if (path.size() < 2) {
            qWarning("no path for the page %s", qPrintable(name));
            return false;
        }
        const QVariant index = frame->property("pageMap").toMap().value(path.at(1));
        if (!index.isValid() || !call(find("mainView"), "openPage", name).toBool()) {
            qWarning("the page %s did not open", qPrintable(name));
            return false;
        }
        if (!QTest::qWaitFor([&] { return frame->property("currentIndex").toInt() == index.toInt()
                                          && call(frame, "pageAt", index).value<QObject *>(); },
                             kWaitMs)) {
            qWarning("the page %s was not made", qPrintable(name));
            return false;
        }
        return waitForFrame();
    }

    bool openEveryPage()
    {
        for (const QString &name : qAsConst(m_pages)) {
            if (!open(name))
                return false;
            if (!call(find("mainView"), "openPage", QStringLiteral("首页")).toBool() || !waitForFrame())
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        LiveObjects::start();
        QVERIFY2(m_shell.prepare(), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.start(sim::defaultConfig()), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
        // The glyph warm-up's strip comes and goes after the boot: counted neither time.
        QTRY_VERIFY_WITH_TIMEOUT(find("glyphWarmUp")->property("done").toBool(), 30000);
        // The functional-safety pages open only through their password check.
        for (const QVariant &entry : find("bodyFrame")->property("pageModel").toList()) {
            const QVariantMap page = entry.toMap();
            if (page.value("title").toString() == QStringLiteral("功能安全"))
                continue;
            const QVariantList items = page.value("items").toList();
            QStringList names;
            if (items.isEmpty())
                names << page.value("title").toString();
            for (const QVariant &item : items)
                names << item.toMap().value("title").toString();
            // Entries that name no page of their own (a dialog, a link) are not opened.
            for (const QString &name : qAsConst(names))
                if (pathOf(name).size() >= 2)
                    m_pages << name;
        }
        QVERIFY2(m_pages.size() > 10, qPrintable(m_pages.join(',')));
    }

    void cleanupTestCase() { m_shell.stop(); }

    void reopeningEveryPageKeepsWhatIsAlive()
    {
        QVERIFY(openEveryPage());
        const Counts first = live();
        QVERIFY(first.proxies > 0);
        QVERIFY(openEveryPage());
        const Counts again = live();
        QCOMPARE(again.proxies, first.proxies);
        QCOMPARE(again.items, first.items);
    }
};

QTEST_MAIN(TestPageLifetimes)
#include "tst_PageLifetimes.moc"
