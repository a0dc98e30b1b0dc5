#pragma once

// What the suites that run the whole shell (the real main window, its QML and proxies, the
// simulated controller) share: starting it, finding its items, tapping them where the
// operator sees them, typing through the on-screen keyboard and taking pictures.
//
// Link PendaraShellTestKit.  A suite keeps one ShellTest::Shell and uses the free functions:
//
//     ShellTest::Shell m_shell;
//     void initTestCase()
//     {
//         QVERIFY2(m_shell.prepare(), qPrintable(m_shell.error()));        // log, working folder
//         sim::Config config = sim::defaultConfig();
//         config.state.link = 0;
//         QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));    // context, window
//         QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));    // pages loaded
//     }
//     void cleanupTestCase() { m_shell.stop(); }
//     void aCase()
//     {
//         QVERIFY(ShellTest::tap(ShellTest::find("switchUserButton")));
//         QVERIFY(ShellTest::enterText(ShellTest::find("loginPassword"), "222222"));
//         QVERIFY(ShellTest::picture("pages/login.png"));
//     }
//
// The tap (OperatorTap.h): an operator only taps what has been drawn.  tap() first waits
// until the item and every ancestor have no layout pending, a frame has been drawn after
// that and the item has stood still over a frame; then it presses and releases at the
// item's centre.  What is hidden, outside the window or never settles is not tapped (false).
//
// Every function that waits allows 30 s: the suites run on loaded machines.

#include "OperatorTap.h"

#include <Simulator/Sim.h>

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

class CMainWindow;
class QObject;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace ShellTest {

using Operator::kWaitMs;

// ---- start-up -------------------------------------------------------------------------

struct Options
{
    // A working folder holding the layout files (static_config/layout/), made the current
    // folder, so that the boot's file check passes.  False leaves the current folder alone.
    bool workFolder = true;
    // Where the working folder goes; empty: a temporary folder the Shell removes at the end.
    // An existing folder given here is emptied first.
    QString workPath;
    // Plug-in files copied into the working folder (the shell loads them from there).
    QStringList plugins;
    // The log level set after the log starts; -1 keeps the log's own.
    int logLevel = 0;
    // PENDARA_BOOT_RETRY_MS for the boot's connection run; empty leaves the environment.
    QByteArray bootRetryMs = "200";
    // Run by start() once the controller context is up, before the main window is made
    // (the simulated controller's projects, say).
    std::function<void()> contextReady;
};

class Shell
{
public:
    Shell();
    ~Shell();

    // The log in the sandbox's "log/", the working folder, the environment.  Once per process.
    bool prepare(const Options &options = Options());
    // The simulated controller with `config`, the controller context (its QML engine) and the
    // resources, without the main window: for the suites that show a page of their own.
    bool startContext(const sim::Config &config);
    // startContext(), then the main window: constructed, `beforeInit` run (context
    // properties, spies), init().
    bool start(const sim::Config &config, const std::function<void()> &beforeInit = {});
    // The boot went through: every body page loaded and the main item shown.
    bool waitForBody(int timeoutMs = 90000);
    // Releases the main window (its proxies with it).
    void stop();

    CMainWindow *mainWindow() const { return m_window.get(); }
    QString workPath() const { return m_workPath; }
    // What went wrong in the last call that returned false.
    QString error() const { return m_error; }

private:
    bool fail(const QString &why);

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<CMainWindow> m_window;
    QString m_workPath;
    QString m_error;
};

// The folder the suite may fill (PENDARA_SANDBOX).
using Operator::sandbox;

// ---- the running shell --------------------------------------------------------------------

QQmlEngine *engine();
// The main window; null before start() or after stop().
QQuickWindow *window();
// A root-context object ("_login", "m_version" ...).
QObject *proxy(const char *name);
// Whether the item is visible on screen (itself and every ancestor).
using Operator::shown;
// Calls a QML function (or an invokable method taking and returning QVariant).
QVariant call(QObject *object, const char *method, const QVariant &a = QVariant(), const QVariant &b = QVariant(),
              const QVariant &c = QVariant());
// The item's rectangle in window coordinates.
using Operator::sceneRect;

// ---- the body's pages ----------------------------------------------------------------------

// The path the body gives the page of this name (its area, its first-level page, itself).
QStringList pagePath(const QString &name);
// The body frame's index of the first-level page that holds the page of this name, or -1.
int pageIndex(const QString &name);
// The first-level page that holds the page of this name, when it is made; else null.
QObject *madePage(const QString &name);
// Every page the menu offers, as it names them: the first-level pages and the pages of each
// group, but for the functional-safety pages (they open only through their password check)
// and entries that name no page of their own.
QStringList menuPages();
// Opens the page as the menu does and waits until its first-level page has been made, is the
// one shown, and has been drawn.
[[nodiscard]] bool openPage(const QString &name);
// Back to the home page, drawn.
[[nodiscard]] bool goHome();

// ---- item search --------------------------------------------------------------------------
// By object name, in the object tree and in the item tree (what a Repeater, a view or a
// Loader makes hangs in the item tree only).  Null when nothing has the name.

// Operator::findInWindow and itemInWindow (OperatorTap.h) for the main window, and the same
// search below an object.

QObject *find(const QString &name);      // in the whole main window
QQuickItem *item(const QString &name);   // the first item of that name in the window
using Operator::findIn;                  // below root (root itself included)
using Operator::itemIn;                  // the first item of that name below root
using Operator::itemsIn;                 // every item of that name below root, in the item tree only

// ---- waiting for what the operator sees, and the tap -------------------------------------
// Operator::settle, tap, tapAt, pressOn and pick (OperatorTap.h): the tap waits until the
// item's layout has been drawn, and refuses what the operator could not tap.

using Operator::pick;
using Operator::pressOn;
using Operator::settle;
using Operator::tap;
using Operator::tapAt;
// One frame drawn in the window (the main window when none is given) after this call.
bool waitForFrame(QQuickWindow *window = nullptr, int timeoutMs = kWaitMs);

// ---- text entry through the on-screen keyboard ---------------------------------------------

// As the operator types: activates the window (the keyboard follows its focus), taps the
// field (or the text input inside it), waits for the keyboard, clears its copy of the text,
// taps one key per character (the full keyboard turns to its symbol pages when it must),
// checks the copy, then taps the keyboard's Enter and waits until the keyboard has gone.
// Enter writes the text into the field, which takes it as the operator's confirmation
// (accepted and editing finished).  Capital letters are not typed (false).
[[nodiscard]] bool enterText(QObject *field, const QString &text);
// The keyboard panel, when it is shown.
QQuickItem *keyboard();

// ---- the message bar and the tips --------------------------------------------------------

// The messages of the message bar's lines as the bar shows them, oldest first, each without
// its time.
QStringList barLines();
// The texts of the tips in the column, newest first.
QStringList tipTexts();

// ---- pictures ----------------------------------------------------------------------------

// Operator::picturesTaken, settledPicture and picture (OperatorTap.h) for the main window.
using Operator::picturesTaken;
QImage settledPicture();
[[nodiscard]] bool picture(const QString &relativePath);
// The same with the message bar open over the page (its newest lines at the bottom); the bar
// is closed again afterwards.
[[nodiscard]] bool pictureWithBar(const QString &relativePath);

} // namespace ShellTest
