#ifndef PLATFORMINPUTCONTEXT_H
#define PLATFORMINPUTCONTEXT_H

#include "kestomb_global.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <qpa/qplatforminputcontext.h>

// The application's input context while the on-screen keyboard is selected.  It keeps the
// panel's visibility and rectangle and tells the keyboard when the focus object changes while
// the panel is shown; the keyboard itself lives in QML.
class KESTOMB_EXPORT PlatformInputContext : public QPlatformInputContext
{
    Q_OBJECT

public:
    PlatformInputContext();
    ~PlatformInputContext() override;

    bool isValid() const override;
    void reset() override;
    void commit() override;
    void update(Qt::InputMethodQueries queries) override;
    void invokeAction(QInputMethod::Action action, int cursorPosition) override;
    QRectF keyboardRect() const override;
    bool isAnimating() const override;
    void showInputPanel() override;
    void hideInputPanel() override;
    bool isInputPanelVisible() const override;
    QLocale locale() const override;
    Qt::LayoutDirection inputDirection() const override;
    void setFocusObject(QObject *object) override;

    QObject *focusObject() const;
    void setKeyboardRect(const QRectF &rect);
    void setLocale(const QLocale &locale);
    void setInputDirection(Qt::LayoutDirection direction);
    QStringList inputMethods() const;
    void setInputMethods(const QStringList &methods);

Q_SIGNALS:
    void focusObjectChanged();
    void keyboardVisibleChanged(bool visible);
    // The panel was shown again and no focus change came with it: the keyboard must read
    // what it edits anew (the page may have changed it while the panel was hidden).
    void inputPanelReshown();

private:
    void setPanelVisible(bool visible);

    // Guarded: the focus object is a page item that may be destroyed at any time.
    QPointer<QObject> m_focusObject;
    QRectF m_keyboardRect;
    QLocale m_locale;
    Qt::LayoutDirection m_inputDirection = Qt::LeftToRight;
    QStringList m_inputMethods;
    bool m_visible = false;
    // Shown again for the object that kept the focus: the keyboard still has to read it anew.
    bool m_reloadPending = false;
};

#endif // PLATFORMINPUTCONTEXT_H
