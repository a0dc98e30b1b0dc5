// Every page of the body opened and left, then opened and left again, in the running shell:
// the second round makes no proxy, no item and no other object that stays.  A proxy is a
// context of the one QML engine, which keeps it reachable, and so is a helper connected to a
// long-lived object or an item that only the scene still holds: a lost one is seen by
// counting every object, not by a checker.
// Pages out of sight are let go after a while (shortened here through the frame's time), and
// beyond the few shown last as soon as the operator stays on a page; they are made again when
// shown. A page that holds the operator's work is kept until the work is done. The shell runs
// with the program's compiled-in fonts, as the program does, so that the pages of font data
// the boot's glyph warm-up reads can be seen given back.

#include "AppFonts.h"

#include <LiveObjects.h>
#include <ShellTestKit.h>

#include <PageKit/PlaceholderPage.h>
#include <Simulator/Sim.h>

#include <WaitingCancel.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QPointer>
#include <QEvent>
#include <QFile>
#include <QJSValue>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResource>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>

#include <unistd.h>

using namespace ShellTest;

namespace {

struct Counts {
    int proxies = 0;
    int items = 0;
    int handlers = 0;   // connections and bindings on the proxies' signals
    QMap<QByteArray, int> objects;   // every object counted, by class
};

// QObject::receivers() is protected; its address taken through a class of ours is not.
struct SignalReceivers : QObject {
    static int of(const QObject *object, const QByteArray &signal)
    {
        return (object->*(&SignalReceivers::receivers))(signal.constData());
    }
};

int handlersOn(const QObject *object)
{
    int handlers = 0;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            handlers += SignalReceivers::of(object, QByteArray::number(QSIGNAL_CODE) + meta->method(i).methodSignature());
    return handlers;
}

// The roles of the message bar's lines (read from its model before the first count).
QList<QByteArray> g_lineRoles;

// What a view's delegate of the message bar's lines reads its line from.
bool isLineData(QObject *object)
{
    if (g_lineRoles.isEmpty() || !object->inherits("QQmlDMAbstractItemModelData"))
        return false;
    for (const QByteArray &role : qAsConst(g_lineRoles))
        if (object->metaObject()->indexOfProperty(role.constData()) < 0)
            return false;
    return true;
}

// The message bar's lines and the global tips come and go with what the pages report, not
// with the pages: what hangs below them, by object or by item, the lines' data and the QML
// contexts of their objects.
bool inMessagesOrTips(QObject *object)
{
    QList<QObject *> up{object};
    for (int i = 0; i < up.size() && i < 4096; ++i) {
        QObject *at = up.at(i);
        if (at->objectName() == QLatin1String("printInfoBar") || at->objectName() == QLatin1String("globalTipPopup")
            || isLineData(at))
            return true;
        if (at->parent())
            up << at->parent();
        if (auto *item = qobject_cast<QQuickItem *>(at); item && item->parentItem() && item->parentItem() != at->parent())
            up << item->parentItem();
        // A context may outlive its object and still point at it.
        if (auto *context = qobject_cast<QQmlContext *>(at); context && LiveObjects::isAlive(context->contextObject()))
            up << context->contextObject();
    }
    return false;
}

// A QML context the engine lets go of on its own clock: one whose object has gone (the
// script engine's collector ends it), or one a loader keeps for the items it loads (until it
// loads again). A context of a live object is counted (a popup's dimmer's, say).
bool isEnginesOwnContext(QObject *object)
{
    auto *context = qobject_cast<QQmlContext *>(object);
    return context
        && (!LiveObjects::isAlive(context->contextObject()) || context->contextObject()->inherits("QQuickLoader"));
}

// Every object but those of the message bar and the tips, and those whose life is not the
// pages' to decide: the thread pool's threads (ended when idle, by the pool's own clock),
// what the controller calls' workers make and end on their threads, the textures of Qt's
// image cache, which it keeps and drops by its own clock (the items that show images are
// counted), and the contexts the engine ends by itself.
bool countedObject(QObject *object)
{
    if (object->thread() != QCoreApplication::instance()->thread() || object->inherits("QThread")
        || object->inherits("QQuickTextureFactory") || object->inherits("QSGTexture") || isEnginesOwnContext(object))
        return false;
    return !inMessagesOrTips(object);
}

Counts live()
{
    // What was given up waits for the event loop to delete it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Counts counts;
    counts.proxies = LiveObjects::count([&counts](QObject *o) {
        if (!o->inherits("GProxyBase"))
            return false;
        counts.handlers += handlersOn(o);
        return true;
    });
    counts.items = LiveObjects::count([](QObject *o) {
        auto *item = qobject_cast<QQuickItem *>(o);
        return item && !inMessagesOrTips(item);
    });
    counts.objects = LiveObjects::countByClass(countedObject);
    return counts;
}

// The KiB of the compiled-in fonts' data this process holds resident: the pages its page
// table has present (/proc/self/pagemap, bit 63), not those of the file in the page cache.
qint64 residentFontKiB()
{
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    if (!pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    qint64 present = 0;
    for (const QString &path : Pendara::applicationFontFiles()) {
        const QResource resource(path);
        if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
            continue;
        const quintptr first = reinterpret_cast<quintptr>(resource.data()) / page;
        const quintptr end = (reinterpret_cast<quintptr>(resource.data()) + quintptr(resource.size()) + page - 1) / page;
        QByteArray entries(int((end - first) * sizeof(quint64)), Qt::Uninitialized);
        if (!pagemap.seek(qint64(first * sizeof(quint64))) || pagemap.read(entries.data(), entries.size()) != entries.size())
            return -1;
        const auto *entry = reinterpret_cast<const quint64 *>(entries.constData());
        for (quintptr i = 0; i < end - first; ++i)
            present += (entry[i] >> 63) & 1;
    }
    return present * qint64(page) / 1024;
}

// One step of a case on the page made for it.
using Step = std::function<bool(QObject *page)>;

// Short enough for the suite, long enough for a page to be opened and left on a loaded machine.
constexpr int kReleaseMs = 300;

} // namespace

Q_DECLARE_METATYPE(Step)

class TestPageLifetimes : public QObject
{
    Q_OBJECT

    Shell m_shell;
    QStringList m_pages;  // every page the body offers, as the menu names it
    Counts m_beforeAnyPage;
    qint64 m_fontKiBWhileWarmingUp = 0;   // the most seen while the glyph warm-up drew
    qint64 m_fontKiBAfterWarmUp = -1;

    static QObject *frame() { return find("bodyFrame"); }
    static int madeCount() { return call(frame(), "madeCount").toInt(); }
    static void setReleaseAfter(int ms) { frame()->setProperty("releaseAfterMs", ms); }

    bool openEveryPage()
    {
        for (const QString &name : qAsConst(m_pages)) {
            if (!openPage(name) || !goHome())
                return false;
        }
        return true;
    }
    // Every page has been let go of and the memory given back.
    static bool everyPageLetGo()
    {
        QSignalSpy givenBack(proxy("_body"), SIGNAL(sigPageMemoryGivenBack()));
        if (madeCount() == 0)
            return true;
        if (!QTest::qWaitFor([] { return madeCount() == 0; }, 60000)) {
            qWarning("%d pages are still made", madeCount());
            return false;
        }
        return givenBack.count() > 0 || givenBack.wait(kWaitMs);
    }

private slots:
    void initTestCase()
    {
        LiveObjects::start();
        Pendara::setUpApplicationText(nullptr);
        QVERIFY(residentFontKiB() >= 0);
        // The fonts' resident pages while the glyph warm-up's strip draws, sampled from the
        // boot on, so that the strip is seen however soon after the body it comes and goes.
        QPointer<QObject> warmUp;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (!warmUp)
                warmUp = find("glyphWarmUp");
            if (warmUp && warmUp->property("active").toBool())
                m_fontKiBWhileWarmingUp = std::max(m_fontKiBWhileWarmingUp, residentFontKiB());
        });
        sampler.start(10);
        Options options;
        options.plugins = QStringList{QStringLiteral(MARLISH_FILE), QStringLiteral(TERNOVAL_FILE)};
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.start(sim::defaultConfig()), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
        // The glyph warm-up's strip comes and goes after the boot: counted neither time.
        QTRY_VERIFY_WITH_TIMEOUT(warmUp && warmUp->property("done").toBool(), 30000);
        sampler.stop();
        m_fontKiBAfterWarmUp = residentFontKiB();
        m_pages = menuPages();
        QVERIFY2(m_pages.size() > 10, qPrintable(m_pages.join(',')));
        QVERIFY2(m_pages.contains(QStringLiteral("跟随工艺")) && m_pages.contains(QStringLiteral("视觉标定")),
                 qPrintable(m_pages.join(',')));
        QCOMPARE(madeCount(), 0);
        auto *lines = qobject_cast<QAbstractItemModel *>(proxy("_printInfo")->property("lines").value<QObject *>());
        QVERIFY(lines);
        g_lineRoles = lines->roleNames().values();
        m_beforeAnyPage = live();

    }

    void cleanupTestCase() { m_shell.stop(); }

    // The glyph warm-up reads much of the fonts' data to make the program's glyphs; once it is
    // done, those pages are let go, as after the boot (the glyphs stay made).
    void theGlyphWarmUpGivesBackTheFontPagesItRead()
    {
        QVERIFY2(m_fontKiBWhileWarmingUp >= 512, qPrintable(QString::number(m_fontKiBWhileWarmingUp)));
        qInfo("font data resident: %lld KiB at the most while the strip drew, %lld KiB after it",
              m_fontKiBWhileWarmingUp, m_fontKiBAfterWarmUp);
        QVERIFY2(m_fontKiBAfterWarmUp >= 0 && m_fontKiBAfterWarmUp * 8 < m_fontKiBWhileWarmingUp,
                 qPrintable(QStringLiteral("%1 KiB after, %2 while").arg(m_fontKiBAfterWarmUp).arg(m_fontKiBWhileWarmingUp)));
    }

    void reopeningEveryPageKeepsWhatIsAlive()
    {
        setReleaseAfter(0);   // every page stays made
        QVERIFY(openEveryPage());
        const Counts first = live();
        QVERIFY(first.proxies > 0);
        QVERIFY(openEveryPage());
        const Counts again = live();
        QCOMPARE(again.proxies, first.proxies);
        QCOMPARE(again.items, first.items);
        const QString made = LiveObjects::differences(first.objects, again.objects);
        QVERIFY2(made.isEmpty(), qPrintable(made));
    }

    // Pages out of sight are let go of whole, and made again as they were asked for.
    void pagesOutOfSightAreLetGo()
    {
        setReleaseAfter(kReleaseMs);
        QVERIFY(everyPageLetGo());
        const Counts released = live();
        QCOMPARE(released.proxies, m_beforeAnyPage.proxies);
        QCOMPARE(released.items, m_beforeAnyPage.items);
        // The proxies outlive their pages: a page let go of leaves no handler on them.
        QCOMPARE(released.handlers, m_beforeAnyPage.handlers);
        // Made again on the next show, each one, and let go of again.
        QVERIFY(openEveryPage());
        QVERIFY(everyPageLetGo());
        const Counts again = live();
        QCOMPARE(again.proxies, m_beforeAnyPage.proxies);
        QCOMPARE(again.items, m_beforeAnyPage.items);
        QCOMPARE(again.handlers, m_beforeAnyPage.handlers);
        // Nor any other object.
        const QString kept = LiveObjects::differences(released.objects, again.objects);
        QVERIFY2(kept.isEmpty(), qPrintable(kept));
    }

    // What the count of every object is for, made on purpose while a page is shown: a helper
    // without a parent that a never-deleted object keeps connected, and an item made from C++
    // and dropped. No checker reports either; the count names both.
    void aLostObjectIsCounted()
    {
        setReleaseAfter(kReleaseMs);
        QVERIFY(everyPageLetGo());
        const Counts before = live();
        QVERIFY(openPage(m_pages.first()));
        auto *helper = new QObject;
        connect(WaitingCancel::getInstance(), &WaitingCancel::offeredChanged, helper, [] {});
        QObject *item = nullptr;
        {
            QQmlComponent component(engine());
            component.setData("import QtQuick 2.14\nItem {}\n", QUrl());
            item = component.create();
            QVERIFY2(item, qPrintable(component.errorString()));
        }
        QVERIFY(goHome());
        QVERIFY(everyPageLetGo());
        const Counts lost = live();
        delete helper;
        delete item;
        const Counts after = live();
        for (const char *name : {"QObject", "QQuickItem"}) {
            QVERIFY2(lost.objects.value(name) == before.objects.value(name) + 1,
                     qPrintable(LiveObjects::differences(before.objects, lost.objects)));
            QCOMPARE(after.objects.value(name), before.objects.value(name));
        }
    }

    // A page made on its first show reads what it shows meanwhile, here the project list
    // through a wait on a slow controller: no frame is drawn with the page shown half made.
    void aPageMadeOnItsShowIsFirstDrawnWhole()
    {
        sim::projects::clear();
        sim::projects::seedSample();
        setReleaseAfter(kReleaseMs);
        QVERIFY(goHome());
        QVERIFY(everyPageLetGo());
        // However loaded the machine, the hold outlasts the page's making.
        QObject *body = proxy("_body");
        const QVariant longest = body->property("frameHoldMs");
        body->setProperty("frameHoldMs", 60000);
        sim::script("IProject::loadProjectFolders").delay(150);
        const auto restore = qScopeGuard([&] {
            sim::script("IProject::loadProjectFolders").clear();
            body->setProperty("frameHoldMs", longest);
        });
        // At every frame's synchronisation (the GUI thread stands still meanwhile).
        std::atomic<int> halfShown{0}, wholeShown{0};
        const QMetaObject::Connection watching = connect(window(), &QQuickWindow::beforeSynchronizing, this, [&] {
            auto *page = qobject_cast<QQuickItem *>(find("projectManagePage"));
            if (!page || !page->isVisible())
                return;
            QObject *list = findIn(page, "projectList");
            auto *rows = list ? qobject_cast<QAbstractItemModel *>(list->property("listModel").value<QObject *>()) : nullptr;
            ++(rows && rows->rowCount() > 0 ? wholeShown : halfShown);
        }, Qt::DirectConnection);
        const bool opened = openPage(QStringLiteral("工程管理"));
        disconnect(watching);
        QVERIFY(opened);
        QCOMPARE(halfShown.load(), 0);
        QVERIFY(wholeShown.load() > 0);
        QVERIFY(goHome());
    }

    // A group let go of comes back on the sub-page it showed.
    void aGroupMadeAgainShowsItsSubPage()
    {
        setReleaseAfter(kReleaseMs);
        QString group, second;
        for (const QVariant &entry : frame()->property("pageModel").toList()) {
            const QVariantList items = entry.toMap().value("items").toList();
            if (group.isEmpty() && items.size() >= 2 && entry.toMap().value("title").toString() != QStringLiteral("功能安全")) {
                group = entry.toMap().value("title").toString();
                second = items.at(1).toMap().value("title").toString();
            }
        }
        QVERIFY(!group.isEmpty());
        QVERIFY(openPage(second));
        QCOMPARE(madePage(group)->property("currentIndex").toInt(), 1);
        QVERIFY(goHome());
        QTRY_VERIFY_WITH_TIMEOUT(!madePage(group), 60000);
        QVERIFY(openPage(group));
        QCOMPARE(madePage(group)->property("currentIndex").toInt(), 1);
        QCOMPARE(call(madePage(group), "getCurrPageName").toString(), second);
        QVERIFY(goHome());
    }

    // A group made again follows its sub-pages' enabled reports, as the first one did.
    void aGroupMadeAgainFollowsItsSubPagesStates()
    {
        setReleaseAfter(kReleaseMs);
        const QString sub = QStringLiteral("ComSwitch");
        const QStringList path = pagePath(sub);
        QVERIFY2(path.size() == 3, qPrintable(path.join(QStringLiteral("->"))));
        const QString group = path.at(1);
        QObject *found = nullptr;
        QMetaObject::invokeMethod(proxy("_body"), "getObj", Q_RETURN_ARG(QObject *, found), Q_ARG(QString, sub));
        auto *reporter = qobject_cast<PageKit::PlaceholderPageBase *>(found);
        QVERIFY(reporter);
        // Another sub-page of the group is shown, so that the menu entry is what changes.
        QString other;
        for (const QVariant &entry : frame()->property("pageModel").toList())
            if (entry.toMap().value("title").toString() == group)
                for (const QVariant &item : entry.toMap().value("items").toList())
                    if (other.isEmpty() && item.toMap().value("title").toString() != sub)
                        other = item.toMap().value("title").toString();
        QVERIFY(!other.isEmpty());
        const auto enabledAt = [](QObject *page, int at) {
            const QVariant flags = page->property("enableArray");
            return flags.canConvert<QJSValue>() ? flags.value<QJSValue>().property(quint32(at)).toBool()
                                                : flags.toList().value(at).toBool();
        };
        for (const char *round : {"first made", "made again"}) {
            QVERIFY2(openPage(other), round);
            QObject *page = madePage(group);
            QTRY_VERIFY_WITH_TIMEOUT(page->property("allLoaded").toBool(), kWaitMs);
            const int at = page->property("pageMap").toMap().value(sub, -1).toInt();
            QVERIFY2(at >= 0, round);
            QVERIFY2(enabledAt(page, at), round);
            reporter->setEnabledReport({{sub, false}});
            QVERIFY2(!enabledAt(page, at), round);
            reporter->setEnabledReport({});
            QVERIFY2(enabledAt(page, at), round);
            QVERIFY(goHome());
            QTRY_VERIFY_WITH_TIMEOUT(!madePage(group), 60000);
        }
    }

    // Out of sight, only the pages shown last stay made, long before their time is up; the
    // others are let go once the operator stays on a page, except one that holds work.
    void onlyThePagesShownLastStayMade()
    {
        setReleaseAfter(kReleaseMs);
        QVERIFY(everyPageLetGo());
        setReleaseAfter(3600000);
        const int kept = frame()->property("keptOutOfSight").toInt();
        QVERIFY(kept > 0);
        // Pages of first-level places of their own, one page each.
        QStringList walk;
        QList<int> places;
        for (const QString &name : qAsConst(m_pages)) {
            const int at = pageIndex(name);
            if (at >= 0 && !places.contains(at) && name != QStringLiteral("跟随工艺")) {
                places << at;
                walk << name;
            }
        }
        QVERIFY2(walk.size() >= kept + 2, qPrintable(walk.join(',')));
        walk = walk.mid(0, kept + 2);
        // The conveyor page with an unsaved change goes first: the oldest, yet kept.
        const QString working = QStringLiteral("跟随工艺");
        QVERIFY(openPage(working));
        const QPointer<QObject> workPage = madePage(working);
        QVERIFY(workPage);
        workPage->setProperty("currentPage", 0);
        QObject *basic = findIn(workPage, QStringLiteral("followBasicParam"));
        QVERIFY(basic && basic->setProperty("modifyed", true));
        QVERIFY(goHome());
        for (const QString &name : qAsConst(walk)) {
            QVERIFY(openPage(name));
            QVERIFY(goHome());
        }
        // The first two of the walk go; the last `kept` stay, and so does the page with work.
        QTRY_VERIFY_WITH_TIMEOUT(!madePage(walk.at(0)) && !madePage(walk.at(1)), kWaitMs);
        for (int i = 2; i < walk.size(); ++i)
            QVERIFY2(madePage(walk.at(i)), qPrintable(walk.at(i)));
        QVERIFY2(workPage && madePage(working) == workPage, "let go of with the work on it");
        QCOMPARE(madeCount(), kept + 1);
        // One let go of comes back when shown; the one shown longest ago then goes.
        QVERIFY(openPage(walk.at(0)));
        QVERIFY(goHome());
        QTRY_VERIFY_WITH_TIMEOUT(!madePage(walk.at(2)), kWaitMs);
        QVERIFY(madePage(walk.at(0)));
        QVERIFY(workPage && madePage(working) == workPage);
        QCOMPARE(madeCount(), kept + 1);
        // Its work done, the conveyor page is let go of as well.
        QVERIFY(workPage->setProperty("currentPage", 10));
        QVERIFY(openPage(walk.at(1)));
        QVERIFY(goHome());
        QTRY_VERIFY_WITH_TIMEOUT(!madePage(working), kWaitMs);
        QCOMPARE(madeCount(), kept);
        setReleaseAfter(kReleaseMs);
        QVERIFY(everyPageLetGo());
    }

    void aPageHoldingWorkIsKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Step>("work");    // leaves the operator's work on the page
        QTest::addColumn<Step>("holds");   // the work is still there
        QTest::addColumn<Step>("finish");  // the operator finishes it
        QTest::newRow("conveyor wizard with an unsaved change") << QStringLiteral("跟随工艺")
            << Step([](QObject *page) {
                   page->setProperty("currentPage", 0);
                   QObject *basic = findIn(page, QStringLiteral("followBasicParam"));
                   return basic && basic->setProperty("modifyed", true);
               })
            << Step([](QObject *page) {
                   QObject *basic = findIn(page, QStringLiteral("followBasicParam"));
                   return page->property("currentPage").toInt() == 0 && basic && basic->property("modifyed").toBool();
               })
            << Step([](QObject *page) { return page->setProperty("currentPage", 10); });
        QTest::newRow("project name being typed") << QStringLiteral("工程管理")
            << Step([](QObject *page) {
                   // Made when 新建 opens it.
                   QObject *button = findIn(page, QStringLiteral("newButton"));
                   if (!button || !Operator::tap(button))
                       return false;
                   QObject *dialog = findIn(page, QStringLiteral("createDialog"));
                   return dialog && dialog->property("visible").toBool()
                       && dialog->setProperty("editText", QStringLiteral("typed_name"));
               })
            << Step([](QObject *page) {
                   QObject *dialog = findIn(page, QStringLiteral("createDialog"));
                   return dialog && dialog->property("visible").toBool()
                       && dialog->property("editText").toString() == QStringLiteral("typed_name");
               })
            << Step([](QObject *page) {
                   QObject *dialog = findIn(page, QStringLiteral("createDialog"));
                   if (!dialog)
                       return false;
                   call(dialog, "close");
                   return !dialog->property("visible").toBool();
               });
        QTest::newRow("a group's sub-page filling the page") << QStringLiteral("系统设置")
            << Step([](QObject *page) {
                   call(page, "onGeneric", QStringLiteral("layoutChanged"), 0);
                   return !page->property("menuShown").toBool();
               })
            << Step([](QObject *page) { return !page->property("menuShown").toBool(); })
            << Step([](QObject *page) {
                   call(page, "onGeneric", QStringLiteral("layoutChanged"), 1);
                   return page->property("menuShown").toBool();
               });
    }

    // Left with the work on it, the page outlives the time out of sight (a page left after it
    // has been let go of meanwhile) and shows the work again; once done, it is let go of.
    void aPageHoldingWorkIsKept()
    {
        QFETCH(QString, name);
        QFETCH(Step, work);
        QFETCH(Step, holds);
        QFETCH(Step, finish);
        setReleaseAfter(kReleaseMs);
        QVERIFY(everyPageLetGo());
        QVERIFY(openPage(name));
        const QPointer<QObject> page = madePage(name);
        QVERIFY(page);
        QVERIFY(work(page));
        QVERIFY(goHome());
        // A page left later, with the same time, is let go of after this one was tried.
        QString later;
        for (const QString &other : qAsConst(m_pages))
            if (later.isEmpty() && pageIndex(other) != pageIndex(name))
                later = other;
        QVERIFY(openPage(later));
        QVERIFY(goHome());
        QTRY_VERIFY_WITH_TIMEOUT(!madePage(later), 60000);
        QVERIFY2(page && madePage(name) == page, "let go of with the work on it");
        QVERIFY(openPage(name));
        QVERIFY(page && madePage(name) == page);
        QVERIFY(holds(page));
        QVERIFY(finish(page));
        QVERIFY(goHome());
        QTRY_VERIFY_WITH_TIMEOUT(!madePage(name), 60000);
    }
};

QTEST_MAIN(TestPageLifetimes)
#include "tst_PageLifetimes.moc"
