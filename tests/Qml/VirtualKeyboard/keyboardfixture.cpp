/*
 * Puts a QML page and an input panel into a real window, so that tests can tap keys and read what
 * the keyboard holds. The constructor builds the scene and gathers failures as text in m_errors;
 * isReady() reports the outcome and belongs before the other calls. item() finds objects by name,
 * and key() and keyboardText() use it to reach the face in use. pressKey() taps a key on screen,
 * whereas sendKey() sends key events straight to panel().
 */
#include "keyboardfixture.h"
#include "controlsharness.h"

#include <OperatorTap.h>

#include <platforminputcontext.h>

#include <QtGui/QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQml/QQmlError>
#include <QtTest/QTest>
#include <QtQuickTest/quicktest.h>

namespace {

// Depth first, parent before child. An invisible item ends the search in its whole branch, so keys
// on hidden parts are not found; a null root gives null.
QQuickItem *findVisible(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findVisible(child, match))
            return found;
    }
    return nullptr;
}

} // namespace

KeyboardFixture::KeyboardFixture(const QString &page)
    : m_view(new QQuickView)
{
    ControlsHarness::install(m_view->engine());
    const QString document = QStringLiteral(
        "import QtQuick 2.14\n"
        "import TPControls 1.0\n"
        "import TPTemplates 1.0 as TPV\n"
        "import TPTemplates 2.14 as TPT\n"
        "import TPVirtualKeyboard 1.0\n"
        "Item {\n"
        "    id: winRect\n"
        "    width: 1022; height: 530\n"
        "    Item { id: page; objectName: \"page\"; anchors.fill: parent\n%1\n    }\n"
        "    GInputPanel {\n"
        "        visible: Qt.inputMethod.visible\n"
        "        anchors.right: parent.right; anchors.bottom: parent.bottom\n"
        "        z: 100\n"
        "    }\n"
        "}\n").arg(page);
    QQmlComponent component(m_view->engine());
    component.setData(document.toUtf8(), QUrl(QStringLiteral("file:///keyboardfixture.qml")));
    QObject *root = component.create();
    if (!root) {
        for (const QQmlError &e : component.errors())
            m_errors += e.toString() + QLatin1Char('\n');
        return;
    }
    m_view->setContent(component.url(), &component, root);
    m_view->resize(1022, 530);
    m_view->show();
    if (!QTest::qWaitForWindowExposed(m_view.data()))
        m_errors += QStringLiteral("window not exposed");
    m_view->requestActivate();
    if (!QTest::qWaitForWindowActive(m_view.data()))
        m_errors += QStringLiteral("window not active: the keyboard follows the active window's focus");
}

KeyboardFixture::~KeyboardFixture()
{
    // Leave no panel open for the next fixture.
    if (QGuiApplication::inputMethod()->isVisible())
        QGuiApplication::inputMethod()->hide();
}

bool KeyboardFixture::isReady() const
{
    return m_errors.isEmpty() && m_view->rootObject();
}

QQuickItem *KeyboardFixture::item(const QString &objectName) const
{
    QQuickItem *root = m_view->rootObject();
    if (!root)
        return nullptr;
    // findChild() looks at descendants only, so the root's own name is compared first.
    if (root->objectName() == objectName)
        return root;
    return root->findChild<QQuickItem *>(objectName);
}

QObject *KeyboardFixture::keyboardContext() const
{
    // The id is negative when the type is not registered, and then there is no singleton to ask
    // for.
    const int id = qmlTypeId("TPVirtualKeyboard", 1, 0, "VKInputContext");
    return id < 0 ? nullptr : m_view->engine()->singletonInstance<QObject *>(id);
}

void KeyboardFixture::tap(QQuickItem *target) const
{
    // Rows and columns place their children at the next polish: aim once it has been drawn.
    QVERIFY(Operator::tap(target));
}

QQuickItem *KeyboardFixture::key(const QString &label) const
{
    QQuickItem *face = item(QStringLiteral("digitKeyboard"));
    if (!face || !face->isVisible())
        face = item(QStringLiteral("fullKeyboard"));
    // A key is an item that declares customKey, has the label as its text and has no
    // isKeyboardFace value, which keeps a face from being taken for a key.
    return findVisible(face, [&label](QQuickItem *candidate) {
        const QVariant text = candidate->property("text");
        return candidate->property("isKeyboardFace").isNull()
            && candidate->metaObject()->indexOfProperty("customKey") >= 0
            && text.toString() == label;
    });
}

void KeyboardFixture::pressKey(const QString &label) const
{
    QQuickItem *k = key(label);
    if (!k) {
        // qFail() records the failure but does not leave the function, so the return keeps tap()
        // from getting null.
        QTest::qFail(qPrintable(QStringLiteral("no key \"%1\"").arg(label)), __FILE__, __LINE__);
        return;
    }
    tap(k);
}

void KeyboardFixture::sendKey(int key, const QString &text) const
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    // sendEvent() delivers at once and takes no ownership, so events on the stack will do; press
    // has to come before release.
    QCoreApplication::sendEvent(panel(), &press);
    QCoreApplication::sendEvent(panel(), &release);
}

QString KeyboardFixture::keyboardText() const
{
    QQuickItem *face = item(QStringLiteral("digitKeyboard"));
    if (!face || !face->isVisible())
        face = item(QStringLiteral("fullKeyboard"));
    // A missing face or textInput gives the same empty string as an empty field.
    QObject *input = face ? face->property("textInput").value<QObject *>() : nullptr;
    return input ? input->property("text").toString() : QString();
}

PlatformInputContext *KeyboardFixture::platformContext()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    // Null also when the active input context is of another class, because qobject_cast checks the
    // type.
    return integration ? qobject_cast<PlatformInputContext *>(integration->inputContext()) : nullptr;
}
