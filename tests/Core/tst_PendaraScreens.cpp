// The program's window booting against the simulated controller: the boot screen with its
// progress and connection texts, then the body with its pages. Pictures of both screens go
// into the sandbox (boot.png, body.png).

#include <ShellTestKit.h>

#include <Simulator/Sim.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlContext>
#include <QueuedSignalSpy.h>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <set>

using namespace ShellTest;

class TestPendaraScreens : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_shell;
    std::unique_ptr<QueuedSignalSpy> m_descriptions;   // the boot run says them from its worker

    // Distinct colours in a picture: a blank or single-colour screen has very few.
    static int colourCount(const QImage &image)
    {
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }
    // The window's picture once it stands still, kept in the sandbox as well.
    static QImage grab(const QString &name)
    {
        const QImage image = settledPicture();
        image.save(sandbox() + QLatin1Char('/') + name);
        return image;
    }

    // Every picture shown below `root` that did not load: an image that failed ends in the
    // state a hidden one is in, so each one drawn must be Ready with a size of its own.
    static QStringList picturesNotLoaded(QQuickItem *root)
    {
        QStringList out;
        if (!root || !root->isVisible() || root->opacity() == 0.0)
            return out;
        if (root->inherits("QQuickImageBase") && !root->property("source").toUrl().isEmpty()) {
            const QSize size = root->property("sourceSize").toSize();
            if (root->property("status").toInt() != 1 || size.isEmpty())
                out << QStringLiteral("%1 (%2): status %3, %4 x %5")
                           .arg(root->objectName(), root->property("source").toUrl().toString())
                           .arg(root->property("status").toInt())
                           .arg(size.width())
                           .arg(size.height());
        }
        for (QQuickItem *child : root->childItems())
            out << picturesNotLoaded(child);
        return out;
    }
    // The pictures of the window's screen as it stands, once the asynchronous ones had time.
    static bool everyPictureLoaded()
    {
        QStringList missing;
        const bool loaded = QTest::qWaitFor([&] { return (missing = picturesNotLoaded(window()->contentItem())).isEmpty(); },
                                            10000);
        if (!loaded)
            qWarning("pictures not loaded: %s", qPrintable(missing.join(QStringLiteral("; "))));
        return loaded;
    }

private slots:
    void initTestCase()
    {
        // The working folder: layout files and plug-ins, as the build prepares them.
        ShellTest::Options options;
        options.plugins = QStringList{QStringLiteral(MARLISH_FILE), QStringLiteral(TERNOVAL_FILE)};
        options.bootRetryMs = "400";
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));

        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        // The boot shows its connection attempts until the case lets it connect: a loaded
        // machine must not see it done before the boot screen has been looked at.
        config.state.neverConnect = true;
        config.state.attemptTimeMs = 100;
        QVERIFY2(m_shell.start(config, [this] {
            QObject *boot = proxy("m_boot");
            QVERIFY(boot);
            m_descriptions = std::make_unique<QueuedSignalSpy>(boot, SIGNAL(sigBootDescription(QString)));
        }), qPrintable(m_shell.error()));
        QVERIFY(m_descriptions);
    }

    void cleanupTestCase()
    {
        m_descriptions.reset();
        m_shell.stop();
    }

    void bootScreenThenBody()
    {
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY_WITH_TIMEOUT(find("bootFrame"), 5000);
        const QPointer<QObject> boot = find("bootFrame");
        QVERIFY(shown(boot));
        QObject *status = find("bootStatus");
        QVERIFY(status);
        // The connection attempts reach the status line while the boot screen shows.
        auto attempting = [this]() {
            for (const QList<QVariant> &args : qAsConst(*m_descriptions))
                if (args.at(0).toString() == QStringLiteral("正在与控制器进行通讯连接......"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(attempting(), 15000);
        QVERIFY(shown(boot));
        QVERIFY(boot->property("progressValue").toReal() > 0);
        QVERIFY(boot->property("progressValue").toReal() <= 98);
        QVERIFY(everyPictureLoaded());
        if (picturesTaken()) {
            const QImage bootPicture = grab(QStringLiteral("boot.png"));
            QCOMPARE(bootPicture.size(), QSize(800, 480) * window()->devicePixelRatio());
            QVERIFY(colourCount(bootPicture) > 20);
        }
        // What the boot screen says as it hides, before it is let go.
        int code = -1;
        qreal progressAtEnd = -1;
        auto *bootItem = qobject_cast<QQuickItem *>(boot.data());
        QVERIFY(bootItem);
        connect(bootItem, &QQuickItem::visibleChanged, this, [&code, &progressAtEnd, bootItem] {
            if (bootItem->isVisible())
                return;
            code = bootItem->property("code").toInt();
            progressAtEnd = bootItem->property("progressValue").toReal();
        });
        sim::update([](sim::State &s) { s.neverConnect = false; });

        // All pages loaded, the controller connected, and one second later the main item.
        QObject *frame = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((frame = find("bodyFrame")) && frame->property("allLoaded").toBool(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("mainItem")), 15000);
        // The boot screen is let go once the main item shows.
        QTRY_VERIFY(boot.isNull());
        QVERIFY(everyPictureLoaded());   // the home page
        // The start picture is let go once it has hidden (the boot screen's went with it).
        QObject *image = find("startPicture");
        QVERIFY(image);
        QTRY_COMPARE(image->property("status").toInt(), 0); // Image.Null: no picture held
        QCOMPARE(code, 1);
        QCOMPARE(progressAtEnd, 100.0);
        QCOMPARE(sim::state().link, 2);

        // The body shows a page of a settings group.
        QObject *view = find("mainView");
        QVariant switched;
        QVERIFY(QMetaObject::invokeMethod(view, "switchWindowsByName", Q_RETURN_ARG(QVariant, switched),
                                          Q_ARG(QVariant, QStringLiteral("连接控制器"))));
        QCOMPARE(switched.toBool(), true);
        QTRY_VERIFY(shown(frame));
        QVariant groupPage;
        QVERIFY(QMetaObject::invokeMethod(frame, "pageAt", Q_RETURN_ARG(QVariant, groupPage),
                                          Q_ARG(QVariant, frame->property("currentIndex"))));
        QObject *group = groupPage.value<QObject *>();
        QVERIFY(group && shown(group));
        QCOMPARE(group->property("title").toString(), QStringLiteral("系统设置"));
        QVariant selected;
        QVERIFY(QMetaObject::invokeMethod(group, "getCurrPageName", Q_RETURN_ARG(QVariant, selected)));
        QCOMPARE(selected.toString(), QStringLiteral("连接控制器"));
        // The group is made when first shown; its sub-pages load after it.
        QTRY_VERIFY_WITH_TIMEOUT(group->property("allLoaded").toBool(), 30000);
        QVERIFY(everyPictureLoaded());
        if (picturesTaken()) {
            QVERIFY(colourCount(grab(QStringLiteral("body.png"))) > 4);
        }

        // A title the registry does not know leaves the view as it is.
        QVERIFY(QMetaObject::invokeMethod(view, "switchWindowsByName", Q_RETURN_ARG(QVariant, switched),
                                          Q_ARG(QVariant, QStringLiteral("无此页面"))));
        QCOMPARE(switched.toBool(), false);
        QVERIFY(shown(frame));
    }
};

QTEST_MAIN(TestPendaraScreens)
#include "tst_PendaraScreens.moc"
