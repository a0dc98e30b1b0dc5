#ifndef VIRTUALKEYBOARDINPUTCONTEXT_H
#define VIRTUALKEYBOARDINPUTCONTEXT_H

#include "kestomb_global.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QValidator>

class PlatformInputContext;
class QQuickTextInput;
class QQuickTextEdit;
class QQuickTextField;
class QQuickTextArea;

// The object behind the QML singleton VKInputContext: it tells the keyboard QML what the
// focused field wants (keyboard kind, letter case, layout, title, range, validator, echo
// mode, length, text) and writes the edited text back on Enter.
//
// Every reference to a page object is guarded: pages are destroyed while the keyboard is
// open, and a destroyed item simply reads as null.
class KESTOMB_EXPORT VirtualKeyboardInputContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool digitKeyboard READ digitKeyboard NOTIFY digitalKeyboardChanged)
    Q_PROPERTY(bool uppercase READ uppercase WRITE setUppercase NOTIFY uppercaseChanged)

public:
    explicit VirtualKeyboardInputContext(QObject *parent = nullptr);
    ~VirtualKeyboardInputContext() override;

    bool digitKeyboard() const { return m_digitKeyboard; }
    bool uppercase() const { return m_uppercase; }
    void setUppercase(bool uppercase);

    Q_INVOKABLE QString placeholderText() const;
    Q_INVOKABLE QString getText() const;
    Q_INVOKABLE bool enterText(const QString &text);
    Q_INVOKABLE QString getLayoutType() const;
    Q_INVOKABLE QString getKeyboardTitle() const;
    Q_INVOKABLE QString getKeyboardRange() const;
    Q_INVOKABLE bool getKeyboardSelectAll() const;
    Q_INVOKABLE QValidator *getKeyboardValidator();
    Q_INVOKABLE int getKeyboardMaxLength() const;
    Q_INVOKABLE int getKeyboardEchoMode() const;
    Q_INVOKABLE void validate(const QString &text);
    Q_INVOKABLE void setKeyboardRectangle(const QRectF &rect);
    Q_INVOKABLE bool openKeyboard(QObject *openObject, int keyboardHints = 1);
    Q_INVOKABLE void hideVirtualKeyboard();

Q_SIGNALS:
    void keyboardVisibleChanged(bool visiable);
    void focusInputChanged();
    void digitalKeyboardChanged();
    void uppercaseChanged();
    void enterStatusChanged(bool status);

private Q_SLOTS:
    void onInputItemChanged();
    void onInputPanelReshown();

private:
    void clearItems();
    bool classify(QObject *object);
    void decodeHints(int hints);
    QValidator *fieldValidator() const;
    // Whether `text` may be written into the focused field: its validator (if any) must
    // accept it as it stands.
    bool acceptable(const QValidator *validator, const QString &text) const;
    void finishEditing(QObject *item);

    QPointer<PlatformInputContext> m_platform;
    QPointer<QObject> m_inputObject;
    QPointer<QQuickTextInput> m_textInput;
    QPointer<QQuickTextField> m_textField;
    QPointer<QQuickTextEdit> m_textEdit;
    QPointer<QQuickTextArea> m_textArea;
    QPointer<QValidator> m_validator;
    QPointer<QObject> m_openedObject;
    bool m_digitKeyboard = false;
    bool m_uppercase = false;
    QString m_layoutType = QStringLiteral("Main");
};

// Two empty interfaces that the library declares for later input methods.
class KESTOMB_EXPORT IVirtualKeyboardInputMethod : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

class KESTOMB_EXPORT VirtualKeyboardDefaultInputMethod : public IVirtualKeyboardInputMethod
{
    Q_OBJECT
public:
    using IVirtualKeyboardInputMethod::IVirtualKeyboardInputMethod;
};

#endif // VIRTUALKEYBOARDINPUTCONTEXT_H
