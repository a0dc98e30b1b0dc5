#ifndef KEYBOARDFIXTURE_H
#define KEYBOARDFIXTURE_H

#include <QtCore/QPointer>
#include <QtCore/QScopedPointer>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

class PlatformInputContext;
class HarnessTranslator;

// A main-window stand-in: a 1022 x 530 content area ("winRect") holding the page under test
// and, above it at the bottom right, the keyboard panel shown while the input method is.
class KeyboardFixture
{
public:
    // `page` is QML placed inside the content area; it may use TPControls and TPTemplates.
    explicit KeyboardFixture(const QString &page);
    ~KeyboardFixture();

    bool isReady() const;
    QString errors() const { return m_errors; }
    QQuickView *view() const { return m_view.data(); }
    QQuickItem *item(const QString &objectName) const;
    QQuickItem *panel() const { return item(QStringLiteral("SoftKeyboard")); }
    QObject *keyboardContext() const;

    // Taps an item in its centre, as the operator's finger does.
    void tap(QQuickItem *item) const;
    // The key of the visible face whose label (text) is `label`; null when there is none.
    QQuickItem *key(const QString &label) const;
    void pressKey(const QString &label) const;
    void sendKey(int key, const QString &text = QString()) const;
    QString keyboardText() const;

    static PlatformInputContext *platformContext();

private:
    QScopedPointer<QQuickView> m_view;
    QString m_errors;
};

#endif // KEYBOARDFIXTURE_H
