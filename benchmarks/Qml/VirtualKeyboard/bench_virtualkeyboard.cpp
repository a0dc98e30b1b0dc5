// Times two things the operator feels, for our keyboard and for Qt Virtual Keyboard on the
// same text field in the same window:
//   open  - from the tap on the field to the first frame drawn with the keyboard shown;
//   key   - from the tap on the "a" key to the text changing.
// Each keyboard runs in a child process of its own, because QT_IM_MODULE is read once.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include "LoadAverage.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Returns texts untranslated. runOne() registers it as TR before the scene is created, so bindings
// can find it from the start.
class Translator : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString qtr(const QString &text) const { return text; }
};

// The object names are how runOne() finds the field and the panel. watched follows the text input
// inside the panel through children[2], so the panel must stay the third child.
const char ourScene[] =
    "import QtQuick 2.14\nimport TPControls 1.0\nimport TPVirtualKeyboard 1.0\n"
    "Item { id: winRect; width: 1022; height: 530\n"
    "  GLineEdit { objectName: 'field'; x: 40; y: 40; minWitdh: 300; maximumLength: 1000 }\n"
    "  Item { objectName: 'away'; x: 500; y: 10; width: 50; height: 30 }\n"
    "  GInputPanel { objectName: 'panel'; visible: Qt.inputMethod.visible; z: 100\n"
    "    anchors.right: parent.right; anchors.bottom: parent.bottom }\n"
    "  property string watched: children[2].fullKeyboard.textInput.text\n"
    "}\n";

// Same field and window as the other scene, but watched reads the field itself through
// children[0], so the field must stay first.
const char qtScene[] =
    "import QtQuick 2.14\nimport TPControls 1.0\nimport QtQuick.VirtualKeyboard 2.15\n"
    "Item { id: winRect; width: 1022; height: 530\n"
    "  GLineEdit { objectName: 'field'; x: 40; y: 40; minWitdh: 300; maximumLength: 1000 }\n"
    "  Item { objectName: 'away'; x: 500; y: 10; width: 50; height: 30 }\n"
    "  InputPanel { objectName: 'panel'; visible: Qt.inputMethod.visible; z: 100\n"
    "    width: 800; anchors.right: parent.right; anchors.bottom: parent.bottom }\n"
    "  property string watched: children[0].text\n"
    "}\n";

// Searches depth first and returns the first match, or null. Invisible branches are skipped whole,
// so a key on a hidden layout is not found.
QQuickItem *findKey(QQuickItem *root, const QString &label)
{
    if (!root || !root->isVisible())
        return nullptr;
    const QVariant text = root->property("text");
    // The label must match exactly, case included. Requiring a "key" property and at least one
    // child item rules out plain text items that show the same letter.
    if (text.toString() == label && root->property("key").isValid() && root->childItems().size() > 0)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findKey(child, label))
            return found;
    }
    return nullptr;
}

// Clicks the centre of the item in window coordinates: a 100 by 40 item at (40, 40) is hit at (90,
// 60).
void tap(QQuickView &view, QQuickItem *item)
{
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, c.toPoint());
}

// Gives -1 for no values, otherwise the element at size / 2 of a sorted copy; with 20 rounds that
// is the eleventh smallest.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Body of the child process. Returns 0 after printing the medians, or 1 as soon as a step fails,
// and main() passes that on as the exit code.
int runOne(const QString &which, int rounds)
{
    Translator tr;
    QQuickView view;
    view.engine()->rootContext()->setContextProperty(QStringLiteral("TR"), &tr);
    QQmlComponent component(view.engine());
    component.setData(which == QLatin1String("tp") ? ourScene : qtScene, QUrl(QStringLiteral("file:///bench.qml")));
    QObject *root = component.create();
    if (!root) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // Hands the already created root to the view, which then shows it as its content.
    view.setContent(component.url(), &component, root);
    view.resize(1022, 530);
    view.show();
    QTest::qWaitForWindowExposed(&view);
    auto *field = root->findChild<QQuickItem *>(QStringLiteral("field"));
    auto *panel = root->findChild<QQuickItem *>(QStringLiteral("panel"));

    std::vector<double> open, key;
    for (int i = 0; i < rounds; ++i) {
        bool framed = false;
        // Connected before the tap so that the first frame is not missed. Frames drawn before both
        // the panel and the input method are visible do not count.
        const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
            if (panel->isVisible() && QGuiApplication::inputMethod()->isVisible())
                framed = true;
        });
        QElapsedTimer timer;
        timer.start();
        tap(view, field);
        if (!QTest::qWaitFor([&] { return framed; }, 5000)) {
            fprintf(stderr, "%s: the keyboard did not open\n", qPrintable(which));
            return 1;
        }
        open.push_back(timer.nsecsElapsed() / 1e6);
        // The handler refers to this round's framed, so it must be gone before that variable goes
        // out of scope.
        QObject::disconnect(connection);

        QTest::qWait(50); // let the keyboard settle (layouts, animations)
        // Looked up anew in each round, among the keys visible at that moment.
        QQuickItem *k = findKey(panel, QStringLiteral("a"));
        if (!k) {
            fprintf(stderr, "%s: no key \"a\"\n", qPrintable(which));
            return 1;
        }
        // The text is not cleared between rounds, so the wait below looks for a change from this
        // value rather than for a fixed text.
        const QString before = root->property("watched").toString();
        timer.restart();
        tap(view, k);
        if (!QTest::qWaitFor([&] { return root->property("watched").toString() != before; }, 5000)) {
            fprintf(stderr, "%s: the key changed no text\n", qPrintable(which));
            return 1;
        }
        key.push_back(timer.nsecsElapsed() / 1e6);

        QGuiApplication::inputMethod()->hide();
        // Dropping the focus as well as hiding the keyboard makes the next tap focus the field and
        // open the keyboard again.
        field->setFocus(false);
        // The next round must start with the panel hidden; if it were still showing, an ordinary
        // frame could count as the opening.
        QTest::qWaitFor([&] { return !panel->isVisible(); }, 2000);
    }
    printf("%-28s open median %7.2f ms   key median %6.2f ms   (%d rounds)\n",
           which == QLatin1String("tp") ? "our keyboard" : "Qt Virtual Keyboard 5.15", median(open),
           median(key), rounds);
    return 0;
}

} // namespace

// Plays two parts. Started by hand it launches itself once per keyboard; with --child, the
// keyboard name and the round count it does the measuring.
int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // Decided before any application object exists, because a process can have only one: the child
    // needs a GUI application, the parent does not.
    if (mode == "--child") {
        QGuiApplication app(argc, argv);
        return runOne(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    // 20 rounds by default; zero, a negative number or text that is no number becomes 1.
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;
    int result = 0;
    bench::printLoadAverage("before");
    for (const char *which : {"tp", "qt"}) {
        QProcess child;
        // Each child inherits the full environment with a few entries replaced. Only QT_IM_MODULE
        // differs between the two, so both draw in the same way.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("QML2_IMPORT_PATH"), QStringLiteral(PENDARA_QML_DIR));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(PENDARA_PLUGIN_DIR));
        env.insert(QStringLiteral("QT_IM_MODULE"),
                   QLatin1String(which) == QLatin1String("tp") ? QStringLiteral("tpvirtualkeyboard")
                                                               : QStringLiteral("qtvirtualkeyboard"));
        child.setProcessEnvironment(env);
        // Lets the child's result line and error messages appear directly in this program's
        // output.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QLatin1String(which), QString::number(rounds)});
        // Waits up to ten minutes for this child before the next is started, so that the two do
        // not compete for the processor.
        child.waitForFinished(600000);
        // One failing child is enough to make the final exit code nonzero.
        result |= child.exitCode();
    }
    bench::printLoadAverage("after");
    return result;
}

#include "bench_virtualkeyboard.moc"
