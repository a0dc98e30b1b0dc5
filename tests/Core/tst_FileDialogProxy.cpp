// The file-dialog proxy with Qt's own choosers, driven like an operator would.

#include "Proxy/FileDialogProxy.h"

#include <Ambrel/GlobalContext.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include "SandboxDir.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class TestFileDialogProxy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{sandboxTempTemplate()};
    std::unique_ptr<FileDialogProxy> m_proxy;

    // What became of the chooser a case acted on: `failure` says what went wrong, if anything.
    struct Chooser
    {
        bool acted = false;
        QString failure;
    };
    // Runs `act` once on the chooser, once it is open and `ready` holds (the folder read: a
    // selection made while the chooser still reads it can be missed); the chooser blocks in
    // its own loop meanwhile, and nothing here waits inside that loop.  The action is never
    // repeated: a chooser that stays open 30 s after it, or is not ready within 30 s, is
    // rejected and the failure said, so that a lost action fails the case.
    static std::shared_ptr<Chooser> whenOpen(std::function<void(QFileDialog*)> act,
                                             std::function<bool(QFileDialog*)> ready = [](QFileDialog*) { return true; })
    {
        auto outcome = std::make_shared<Chooser>();
        // Owned by the application, so that a poll whose chooser never closed goes with it.
        auto* poll = new QTimer(qApp);
        auto since = std::make_shared<QElapsedTimer>();
        auto actedAt = std::make_shared<QElapsedTimer>();
        // The chooser acted on; the next case's chooser is never touched, however late the
        // last tick of this one comes in a slow build.
        auto target = std::make_shared<QPointer<QFileDialog>>();
        QObject::connect(poll, &QTimer::timeout, poll, [=] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            const bool other = outcome->acted && dialog != target->data();
            if (!dialog || !dialog->isVisible() || other) {
                if (outcome->acted || !outcome->failure.isEmpty()) {
                    poll->stop();
                    poll->deleteLater();
                }
                return;
            }
            if (!outcome->failure.isEmpty())
                return;
            if (!since->isValid())
                since->start();
            if (outcome->acted) {
                if (actedAt->elapsed() > 30000) {
                    outcome->failure = QStringLiteral("the chooser stayed open after the action");
                    dialog->reject();
                }
                return;
            }
            if (!ready(dialog)) {
                if (since->elapsed() > 30000) {
                    outcome->failure = QStringLiteral("the chooser never showed what the action needs");
                    dialog->reject();
                }
                return;
            }
            outcome->acted = true;
            actedAt->start();
            *target = dialog;
            act(dialog);
        });
        poll->start(20);
        return outcome;
    }

    static QStringList visibleNames(QFileDialog* dialog)
    {
        // The names the operator sees in the list, once the folder has been read.
        QAbstractItemView* view = nullptr;
        for (auto* candidate : dialog->findChildren<QAbstractItemView*>()) {
            if (candidate->isVisible() && (candidate->objectName() == QLatin1String("listView")
                                           || candidate->objectName() == QLatin1String("treeView")))
                view = candidate;
        }
        QStringList names;
        if (!view)
            return names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        m_proxy = std::make_unique<FileDialogProxy>();
        for (const char* name : {"a.prj", "b.prj", "notes.txt"}) {
            QFile file(m_dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("export")));
    }

    void publishedToQml()
    {
        QCOMPARE(g_pContext->GetQmlEngin()->rootContext()->contextProperty(QStringLiteral("_fileDialog")).value<QObject*>(),
                 m_proxy.get());
    }

    void filterListsOnlyMatchingFiles()
    {
        QStringList seen;
        QString caption;
        const auto chooser = whenOpen([&](QFileDialog* dialog) {
            caption = dialog->windowTitle();
            seen = visibleNames(dialog);
            // As the operator does it: the name typed into the name field, then Enter.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QStringLiteral("b.prj"));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }, [](QFileDialog* dialog) { return visibleNames(dialog).contains(QStringLiteral("b.prj")); });
        const QString chosen = m_proxy->openFileDialog(QStringLiteral("导入"), m_dir.path(),
                                                       QStringLiteral("工程配置文件 (*.prj)"));
        QVERIFY2(chooser->acted && chooser->failure.isEmpty(), qPrintable(chooser->failure));
        QCOMPARE(caption, QStringLiteral("导入"));
        QCOMPARE(seen, QStringList({QStringLiteral("a.prj"), QStringLiteral("b.prj"), QStringLiteral("export")}));
        QCOMPARE(chosen, m_dir.filePath(QStringLiteral("b.prj")));
    }

    void cancelGivesEmpty_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }

    void cancelGivesEmpty()
    {
        QFETCH(bool, folder);
        const auto chooser = whenOpen([](QFileDialog* dialog) { dialog->reject(); });
        const QString chosen = folder ? m_proxy->openDirectoryDialog(QStringLiteral("导出"), m_dir.path())
                                      : m_proxy->openFileDialog(QStringLiteral("导入"), m_dir.path(), QString());
        QVERIFY2(chooser->acted && chooser->failure.isEmpty(), qPrintable(chooser->failure));
        QVERIFY(chosen.isEmpty());
    }

    void folderChooserShowsFoldersOnly()
    {
        bool dirsOnly = false;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        const auto chooser = whenOpen([&](QFileDialog* dialog) {
            dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            mode = dialog->fileMode();
            dialog->setDirectory(m_dir.filePath(QStringLiteral("export")));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }, [](QFileDialog* dialog) { return visibleNames(dialog).contains(QStringLiteral("export")); });
        const QString chosen = m_proxy->openDirectoryDialog(QStringLiteral("导出"), m_dir.path());
        QVERIFY2(chooser->acted && chooser->failure.isEmpty(), qPrintable(chooser->failure));
        QVERIFY(dirsOnly);
        QVERIFY(mode != QFileDialog::AnyFile && mode != QFileDialog::ExistingFile && mode != QFileDialog::ExistingFiles);
        QCOMPARE(chosen, m_dir.filePath(QStringLiteral("export")));
    }
};

QTEST_MAIN(TestFileDialogProxy)
#include "tst_FileDialogProxy.moc"
