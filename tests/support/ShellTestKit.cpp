/*
 * Drives the real main window in tests as an operator would, against the simulated controller. A
 * Shell goes through prepare(), then start(), then waitForBody(); it keeps the window, the working
 * folder and the last error. The free functions hold no state of their own: they reach the running
 * shell through the global context's QML engine and look items up again by name. Page opening and
 * typing are built as an action followed by a bounded wait for its visible effect, so a false
 * result comes with a warning or an error text close to the step that failed.
 */
#include "ShellTestKit.h"

#include "CMainWindow.h"
#include "InitLog.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <TarvixLog/Knobs.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace ShellTest {

using Operator::describe;

// ---- start-up -------------------------------------------------------------------------

Shell::Shell() = default;
// Defined here, where CMainWindow is a complete type: the unique_ptr in the header could not
// delete a type that is merely declared there.
Shell::~Shell() { stop(); }

// Returns false so that a step can store its reason and leave in one statement. Success does not
// clear m_error, so the text means something just after a call that returned false.
bool Shell::fail(const QString &why)
{
    m_error = why;
    return false;
}

// The order matters: the log folder is set before the log starts, and files are copied before the
// current folder changes, so relative plug-in paths still resolve against the caller's folder. A
// failure leaves the steps already taken in place.
bool Shell::prepare(const Options &options)
{
    m_options = options;
    const QString box = sandbox();
    if (box.isEmpty())
        return fail(QStringLiteral("PENDARA_SANDBOX is not set"));
    QDir().mkpath(box);
    TarvixLog::knobs::setLogFolder((box + QStringLiteral("/log/")).toStdString());
    TarvixLog::knobs::registerAllMetaTypes();
    if (!initLog())
        return fail(QStringLiteral("the log did not start"));
    if (options.logLevel >= 0)
        setLogLevel(options.logLevel);
    // Changes the environment of the whole process, so it has to happen before the boot that
    // start() sets going.
    if (!options.bootRetryMs.isEmpty())
        qputenv("PENDARA_BOOT_RETRY_MS", options.bootRetryMs);
    // Without a working folder nothing below runs: options.plugins is ignored too, and workPath()
    // stays empty.
    if (!options.workFolder)
        return true;

    if (options.workPath.isEmpty()) {
        // Held by the Shell because QTemporaryDir deletes its folder when it is destroyed; it has
        // to outlive the running window.
        m_temporary = std::make_unique<QTemporaryDir>();
        if (!m_temporary->isValid())
            return fail(QStringLiteral("no temporary folder"));
        m_workPath = m_temporary->path();
    } else {
        m_workPath = options.workPath;
        // Deletes everything under the given path. Leftovers would also break the copies below,
        // since QFile::copy refuses to overwrite an existing file.
        QDir(m_workPath).removeRecursively();
    }
    const QString layout = m_workPath + QStringLiteral("/static_config/layout/");
    if (!QDir().mkpath(layout))
        return fail(QStringLiteral("cannot make ") + layout);
    for (const char *name : {"layout_ZH.json", "layout_EN.json"}) {
        const QString from = QStringLiteral(PENDARA_TEST_LAYOUT_DIR "/layout/") + QLatin1String(name);
        if (!QFile::copy(from, layout + QLatin1String(name)))
            return fail(QStringLiteral("cannot copy ") + from);
    }
    for (const QString &plugin : options.plugins) {
        // The directory part is dropped: a plug-in at /build/a/libx.so lands as libx.so directly
        // in the working folder. Two plug-ins with the same file name therefore fail on the second
        // copy.
        if (!QFile::copy(plugin, m_workPath + QLatin1Char('/') + QFileInfo(plugin).fileName()))
            return fail(QStringLiteral("cannot copy ") + plugin);
    }
    // The current folder belongs to the process, so relative paths used by the suite after this
    // point resolve inside the working folder.
    if (!QDir::setCurrent(m_workPath))
        return fail(QStringLiteral("cannot enter ") + m_workPath);
    return true;
}

// Configures the simulator before the context starts, so the context comes up against the wanted
// state. The contextReady hook comes from the options stored by prepare(), and it runs before the
// resources are initialised.
bool Shell::startContext(const sim::Config &config)
{
    sim::configure(config);
    if (!g_pContext->InitContext())
        return fail(QStringLiteral("the controller context did not start"));
    if (m_options.contextReady)
        m_options.contextReady();
    pendaraInitResources();
    if (!engine())
        return fail(QStringLiteral("no QML engine"));
    return true;
}

bool Shell::start(const sim::Config &config, const std::function<void()> &beforeInit)
{
    if (!startContext(config))
        return false;
    // Construction and init() are separate so that beforeInit can run between them, when the
    // window object exists but its init() has not run yet.
    m_window = std::make_unique<CMainWindow>();
    if (beforeInit)
        beforeInit();
    m_window->init();
    if (!window())
        return fail(QStringLiteral("no main window"));
    return true;
}

// The timeout applies to the two polls separately: with the default 90 s they can take up to 180 s
// together, on top of Qt's own limit for the exposure wait.
bool Shell::waitForBody(int timeoutMs)
{
    if (!window() || !QTest::qWaitForWindowExposed(window()))
        return fail(QStringLiteral("the main window is not exposed"));
    QObject *frame = nullptr;
    // The frame is looked up again on each poll, because it may not exist yet; a missing frame
    // counts as not loaded rather than as an error.
    if (!QTest::qWaitFor([&] { return (frame = find("bodyFrame")) && frame->property("allLoaded").toBool(); },
                         timeoutMs))
        return fail(QStringLiteral("the body pages did not load"));
    if (!QTest::qWaitFor([] { return shown(find("mainItem")); }, timeoutMs))
        return fail(QStringLiteral("the main item did not show"));
    return true;
}

// Can be called repeatedly, and the destructor calls it again. The temporary folder stays until
// the Shell itself is destroyed.
void Shell::stop() { m_window.reset(); }

// ---- the running shell --------------------------------------------------------------------

QQmlEngine *engine() { return g_pContext->GetQmlEngin(); }

QQuickWindow *window()
{
    // The cast passes a null engine through as null, and the root list is empty until QML has been
    // loaded, so callers can poll this early.
    auto *e = qobject_cast<QQmlApplicationEngine *>(engine());
    return e && !e->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(e->rootObjects().first()) : nullptr;
}

// Needs a running engine, so call it after startContext() has succeeded. An unknown name yields an
// invalid variant and therefore null.
QObject *proxy(const char *name)
{
    return engine()->rootContext()->contextProperty(QLatin1String(name)).value<QObject *>();
}

// The first invalid argument ends the list: with a valid, b invalid and c valid, just a is passed.
// A null object or a failed call logs a warning and returns an invalid variant, which reads as
// false through toBool() and as null through value<QObject *>().
QVariant call(QObject *object, const char *method, const QVariant &a, const QVariant &b, const QVariant &c)
{
    QVariant result;
    bool ok = false;
    if (!object)
        ok = false;
    else if (!a.isValid())
        ok = QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result));
    else if (!b.isValid())
        ok = QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
    else if (!c.isValid())
        ok = QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                       Q_ARG(QVariant, b));
    else
        ok = QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                       Q_ARG(QVariant, b), Q_ARG(QVariant, c));
    if (!ok)
        qWarning("cannot call %s", method);
    return result;
}

// ---- the body's pages ----------------------------------------------------------------------

QStringList pagePath(const QString &name)
{
    QStringList path;
    // Invoked directly rather than through call(), which handles QVariant signatures; this method
    // takes a QString and returns a QStringList. If the call fails, the path stays empty.
    QMetaObject::invokeMethod(proxy("_body"), "getPathByName", Q_RETURN_ARG(QStringList, path), Q_ARG(QString, name));
    return path;
}

int pageIndex(const QString &name)
{
    const QStringList path = pagePath(name);
    // A page of its own area has a path of its title alone.
    const QString first = path.size() == 1 ? name : path.value(1);
    // For a path of area, first-level page and page, value(1) picks the first-level page, which is
    // the key in pageMap. Validity is tested instead of the number, because 0 is a real index.
    const QVariant index = path.isEmpty() ? QVariant() : find("bodyFrame")->property("pageMap").toMap().value(first);
    return index.isValid() ? index.toInt() : -1;
}

QObject *madePage(const QString &name)
{
    return call(find("bodyFrame"), "pageAt", pageIndex(name)).value<QObject *>();
}

QStringList menuPages()
{
    QStringList pages;
    for (const QVariant &entry : find("bodyFrame")->property("pageModel").toList()) {
        const QVariantMap page = entry.toMap();
        if (page.value("title").toString() == QStringLiteral("功能安全"))
            continue;
        const QVariantList items = page.value("items").toList();
        QStringList names;
        // An entry without items is itself a page; an entry with items is a group, so its items
        // are listed and its own title is not.
        if (items.isEmpty())
            names << page.value("title").toString();
        for (const QVariant &item : items)
            names << item.toMap().value("title").toString();
        for (const QString &name : qAsConst(names))
            if (pagePath(name).size() >= 2)
                pages << name;
    }
    return pages;
}

// An unknown name fails on its index before the QML function is called.
bool openPage(const QString &name)
{
    const int index = pageIndex(name);
    if (index < 0 || !call(find("mainView"), "openPage", name).toBool()) {
        qWarning("the page %s did not open", qPrintable(name));
        return false;
    }
    QObject *frame = find("bodyFrame");
    // Both conditions are needed: the index shows that the frame has switched, madePage() that the
    // page object exists.
    if (!QTest::qWaitFor([&] { return frame->property("currentIndex").toInt() == index && madePage(name); }, kWaitMs)) {
        qWarning("the page %s was not made", qPrintable(name));
        return false;
    }
    return waitForFrame();
}

bool goHome() { return call(find("mainView"), "openPage", QStringLiteral("首页")).toBool() && waitForFrame(); }

// ---- item search ----------------------------------------------------------------------------

QObject *find(const QString &name) { return Operator::findInWindow(window(), name); }
QQuickItem *item(const QString &name) { return Operator::itemInWindow(window(), name); }

// ---- waiting for what the operator sees ------------------------------------------------

bool waitForFrame(QQuickWindow *w, int timeoutMs) { return Operator::waitForFrame(w ? w : window(), timeoutMs); }

// ---- text entry through the on-screen keyboard ---------------------------------------------

namespace {

// Depth-first search that skips the whole subtree of a hidden item, so keys on a layout not shown
// are not found. Having a customKey property marks an item as a key; its value is not read.
QQuickItem *visibleKey(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->metaObject()->indexOfProperty("customKey") >= 0 && match(root))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleKey(child, match))
            return found;
    return nullptr;
}

// Prefers the digit keyboard when it is visible and otherwise returns the full one. It is looked
// up afresh on each call, as the face can differ from field to field.
QQuickItem *face()
{
    QQuickItem *panel = keyboard();
    if (!panel)
        return nullptr;
    QQuickItem *digits = itemIn(panel, "digitKeyboard");
    return digits && digits->isVisible() ? digits : itemIn(panel, "fullKeyboard");
}

// Also empty when there is no keyboard or no input, so an empty result alone does not prove that
// the text was cleared.
QString copyOnTheKeyboard()
{
    QQuickItem *f = face();
    QObject *input = f ? f->property("textInput").value<QObject *>() : nullptr;
    return input ? input->property("text").toString() : QString();
}

QQuickItem *keyFor(const QString &label)
{
    return visibleKey(face(), [&](QQuickItem *k) { return k->property("text").toString() == label; });
}

QQuickItem *keyOf(int code)
{
    return visibleKey(face(), [&](QQuickItem *k) { return k->property("key").toInt() == code; });
}

// Which layout the full keyboard shows: letters, or the symbols with their page.
QString layoutShown(QQuickItem *f)
{
    if (f->property("layoutType").toString() == QLatin1String("Main"))
        return QStringLiteral("Main");
    QQuickItem *pageSwitch = itemIn(f, "pageSwitch");
    // The page switch's label is part of the result, so the two symbol pages compare as different
    // layouts.
    return QStringLiteral("Symbols ") + (pageSwitch ? pageSwitch->property("text").toString() : QString());
}

// The full keyboard's next layout: letters, symbols page 1, symbols page 2, letters again.
// One tap, and the layout must have changed.
bool turnLayout()
{
    QQuickItem *f = face();
    if (!f || f->objectName() != QLatin1String("fullKeyboard")) {
        qWarning("only the full keyboard turns its layout");
        return false;
    }
    const QString before = layoutShown(f);
    QQuickItem *turn = nullptr;
    // From letters the "123" key leads to the symbols. There, a switch labelled other than "123"
    // leads on to the second page; once it reads "123" that page is showing, and "abc" returns to
    // the letters.
    if (before == QLatin1String("Main"))
        turn = keyFor(QStringLiteral("123"));
    else if (QQuickItem *pageSwitch = itemIn(f, "pageSwitch");
             pageSwitch && pageSwitch->isVisible() && pageSwitch->property("text").toString() != QLatin1String("123"))
        turn = pageSwitch;
    else
        turn = keyFor(QStringLiteral("abc"));
    if (!tap(turn))
        return false;
    if (!QTest::qWaitFor([&] { return face() == f && layoutShown(f) != before; }, kWaitMs)) {
        qWarning("the tap on %s left the keyboard on %s", qPrintable(describe(turn)), qPrintable(before));
        return false;
    }
    return true;
}

} // namespace

QQuickItem *keyboard()
{
    QQuickItem *panel = item("SoftKeyboard");
    return panel && panel->isVisible() ? panel : nullptr;
}

bool enterText(QObject *object, const QString &text)
{
    auto *field = qobject_cast<QQuickItem *>(object);
    if (!field || !field->window()) {
        qWarning("no field to type into (%s)", qPrintable(describe(object)));
        return false;
    }
    // A composite field (a password box with its eye button) takes the tap on its input.
    if (QQuickItem *input = itemIn(field, "passwordInput"))
        field = input;
    QQuickWindow *w = field->window();
    // Activation is a request to the window system and completes later, hence the wait before the
    // tap.
    w->requestActivate();
    if (!QTest::qWaitForWindowActive(w)) {
        qWarning("the window did not become active: no keyboard");
        return false;
    }
    if (!tap(field))
        return false;
    if (!QTest::qWaitFor([] { return keyboard() && face(); }, kWaitMs)) {
        qWarning("no keyboard for %s", qPrintable(describe(field)));
        return false;
    }
    if (!settle(face()))
        return false;
    // The copy the keyboard edits starts as the field's text: clear it, a selection or one
    // character per tap, each tap checked.
    while (!copyOnTheKeyboard().isEmpty()) {
        const QString before = copyOnTheKeyboard();
        QQuickItem *clear = keyOf(Qt::Key_Clear);
        if (!clear)
            clear = keyOf(Qt::Key_Backspace);
        if (!tap(clear))
            return false;
        // Each pass must shorten the copy, which guarantees that the loop ends: with Backspace,
        // "abc" goes through lengths 3, 2, 1 and 0.
        if (!QTest::qWaitFor([&] { return copyOnTheKeyboard().size() < before.size(); }, kWaitMs)) {
            qWarning("the tap on %s left \"%s\" on the keyboard", qPrintable(describe(clear)), qPrintable(before));
            return false;
        }
    }
    // An empty text skips this loop, and Enter then confirms an empty field.
    for (const QChar ch : text) {
        if (ch.isUpper()) {
            qWarning("capital letter %s: not typed", qPrintable(QString(ch)));
            return false;
        }
        // The key is on the layout shown or on one of the other two.
        QQuickItem *k = keyFor(QString(ch));
        // Two turns reach both other layouts from wherever the last character left the keyboard; a
        // third would come back to the start. On the digit keyboard turnLayout() fails at once, so
        // a character it lacks ends the typing.
        for (int turns = 0; !k && turns < 2; ++turns) {
            if (!turnLayout())
                return false;
            k = keyFor(QString(ch));
        }
        if (!k) {
            qWarning("no key for \"%s\"", qPrintable(QString(ch)));
            return false;
        }
        const QString before = copyOnTheKeyboard();
        if (!tap(k))
            return false;
        // Exact equality catches both a lost and a doubled tap: after "22", typing 2 must give
        // "222", neither "22" nor "2222".
        if (!QTest::qWaitFor([&] { return copyOnTheKeyboard() == before + ch; }, kWaitMs)) {
            qWarning("the tap on \"%s\" left \"%s\" on the keyboard", qPrintable(QString(ch)),
                     qPrintable(copyOnTheKeyboard()));
            return false;
        }
    }
    if (copyOnTheKeyboard() != text) {
        qWarning("the keyboard holds \"%s\", not \"%s\"", qPrintable(copyOnTheKeyboard()), qPrintable(text));
        return false;
    }
    QQuickItem *f = face();
    // The two keyboards mark Enter differently: by object name on the digit one, by a true
    // enterKey property on the full one.
    QQuickItem *enter = f->objectName() == QLatin1String("digitKeyboard")
                            ? itemIn(f, "digitEnter")
                            : visibleKey(f, [](QQuickItem *k) { return k->property("enterKey").toBool(); });
    if (!tap(enter))
        return false;
    // Success means that the keyboard closed. The field's own text is not read back here.
    if (!QTest::qWaitFor([] { return !keyboard(); }, kWaitMs)) {
        qWarning("the keyboard stayed after Enter");
        return false;
    }
    return true;
}

// ---- pictures ----------------------------------------------------------------------------

QImage settledPicture() { return Operator::settledPicture(window()); }

bool picture(const QString &relativePath) { return Operator::picture(window(), relativePath); }

bool pictureWithBar(const QString &relativePath)
{
    QQuickItem *bar = item(QStringLiteral("printInfoBar"));
    if (!bar)
        return false;
    // The same call opens and closes the bar, so the bar has to be closed on entry.
    QMetaObject::invokeMethod(proxy("_printInfo"), "changePrintInfoBarVisible");
    // The outcome is stored instead of returned, so that the bar is switched back even when it did
    // not show or the picture failed.
    const bool taken = QTest::qWaitFor([bar] { return shown(bar); }, kWaitMs) && picture(relativePath);
    QMetaObject::invokeMethod(proxy("_printInfo"), "changePrintInfoBarVisible");
    // The wait stands first in the condition so that it runs whatever the value of taken.
    return QTest::qWaitFor([bar] { return !shown(bar); }, kWaitMs) && taken;
}

QStringList barLines()
{
    QObject *lines = proxy("_printInfo") ? proxy("_printInfo")->property("lines").value<QObject *>() : nullptr;
    QString text;
    if (lines)
        QMetaObject::invokeMethod(lines, "plainText", Q_RETURN_ARG(QString, text));
    QStringList out;
    // Cuts after the first full-width colon (U+FF1A); ASCII colons in a time do not count. In
    // "10:20:30：door open" it is at index 8, so mid(9) gives "door open". Without one, indexOf
    // gives -1 and mid(0) keeps the whole line.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.mid(line.indexOf(QChar(0xFF1A)) + 1);
    return out;
}

QStringList tipTexts()
{
    QStringList out;
    QObject *column = find(QStringLiteral("globalTipPopup"));
    // A missing column gives an empty list, and entries that hold no object are skipped, so the
    // result can be shorter than tipObjects.
    for (const QVariant &tip : column ? column->property("tipObjects").toList() : QVariantList())
        if (QObject *t = qvariant_cast<QObject *>(tip))
            out << t->property("tipInfo").toString();
    return out;
}

} // namespace ShellTest
