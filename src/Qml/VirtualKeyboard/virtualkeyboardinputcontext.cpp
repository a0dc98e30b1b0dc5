/*
 * Stands between the platform input context and the keyboard in QML. A focus change or an
 * openKeyboard call selects the object to edit, sorts it into one of four text item kinds and
 * reads its hints; two signals then tell the keyboard that its data changed. On Enter, enterText
 * checks the typed text against the field's validator, writes it back and hides the panel.
 * getKeyboardValidator has to run again after a change of object, because it stores the validator
 * that validate and the decimals in enterText depend on.
 */
#include "virtualkeyboardinputcontext.h"
#include "keyboardlog_p.h"
#include "keyboardvalidators.h"
#include "platforminputcontext.h"

#include <QtCore/QLocale>
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/private/qquicktextedit_p.h>
#include <QtQuick/private/qquicktextinput_p.h>
#include <QtQuickTemplates2/private/qquicktextarea_p.h>
#include <QtQuickTemplates2/private/qquicktextfield_p.h>

namespace {

constexpr int kDigitsHint = 0x2;
// A mask counts only when all its bits are set. Both masks share bit 0x1, so 0x4 or 0x20 alone
// selects nothing.
constexpr int kUppercaseMask = 0x5;
constexpr int kSymbolsMask = 0x21;
constexpr int kNoLengthLimit = 32767;

// Null when there is no platform integration or when another input context is in use; the methods
// below therefore test m_platform before using it.
PlatformInputContext *applicationContext()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    if (!integration)
        return nullptr;
    return qobject_cast<PlatformInputContext *>(integration->inputContext());
}

QVariant dynamicProperty(const QObject *object, const char *name)
{
    return object ? object->property(name) : QVariant();
}

} // namespace

// Without a platform context nothing is connected: focus changes go unnoticed, and only
// openKeyboard can select an object.
VirtualKeyboardInputContext::VirtualKeyboardInputContext(QObject *parent)
    : QObject(parent)
    , m_platform(applicationContext())
{
    if (m_platform) {
        connect(m_platform, &PlatformInputContext::focusObjectChanged, this,
                &VirtualKeyboardInputContext::onInputItemChanged);
        connect(m_platform, &PlatformInputContext::keyboardVisibleChanged, this,
                &VirtualKeyboardInputContext::keyboardVisibleChanged);
        connect(m_platform, &PlatformInputContext::inputPanelReshown, this,
                &VirtualKeyboardInputContext::onInputPanelReshown);
    }
}

// Shown again without a focus change: an object given to openKeyboard is read again as it
// is; otherwise the focused item is taken up anew, as at a focus change.
void VirtualKeyboardInputContext::onInputPanelReshown()
{
    if (m_openedObject) {
        Q_EMIT digitalKeyboardChanged();
        Q_EMIT focusInputChanged();
        return;
    }
    if (m_platform && m_platform->focusObject())
        onInputItemChanged();
}

VirtualKeyboardInputContext::~VirtualKeyboardInputContext() = default;

void VirtualKeyboardInputContext::setUppercase(bool uppercase)
{
    if (uppercase == m_uppercase)
        return;
    m_uppercase = uppercase;
    Q_EMIT uppercaseChanged();
}

void VirtualKeyboardInputContext::clearItems()
{
    m_textInput.clear();
    m_textField.clear();
    m_textEdit.clear();
    m_textArea.clear();
    // The validator belongs to the field that had the focus; never judge another with it.
    m_validator.clear();
}

// The order matters: a TextField is also a TextInput and a TextArea is also a TextEdit, so the
// derived kinds are tried first. The other way round, their placeholder texts would never be
// found. At most one of the four members is set, provided clearItems ran before.
bool VirtualKeyboardInputContext::classify(QObject *object)
{
    if (auto *field = qobject_cast<QQuickTextField *>(object))
        m_textField = field;
    else if (auto *input = qobject_cast<QQuickTextInput *>(object))
        m_textInput = input;
    else if (auto *area = qobject_cast<QQuickTextArea *>(object))
        m_textArea = area;
    else if (auto *edit = qobject_cast<QQuickTextEdit *>(object))
        m_textEdit = edit;
    else
        return false;
    return true;
}

// The digit bit wins over the rest: 0x23 gives the digit keyboard and leaves case and layout as
// they were. Otherwise 0x5 gives upper case on "Main", 0x21 gives "Symbols" without upper case,
// and 0x25 gives both.
void VirtualKeyboardInputContext::decodeHints(int hints)
{
    if (hints & kDigitsHint) {
        m_digitKeyboard = true;
        return;
    }
    m_digitKeyboard = false;
    setUppercase((hints & kUppercaseMask) == kUppercaseMask);
    m_layoutType = (hints & kSymbolsMask) == kSymbolsMask ? QStringLiteral("Symbols")
                                                          : QStringLiteral("Main");
}

void VirtualKeyboardInputContext::onInputItemChanged()
{
    clearItems();
    // A focus change ends what openKeyboard began; otherwise onInputPanelReshown would go on
    // serving the old object.
    m_openedObject.clear();
    m_digitKeyboard = false;
    if (!m_platform)
        return;

    m_inputObject = m_platform->focusObject();
    qCDebug(lcKeyboard) << "focus object" << m_inputObject;
    // An object that is no text item cannot be edited, so the panel closes and the keyboard is not
    // told to read anything.
    if (!qobject_cast<QQuickItem *>(m_inputObject.data()) || !classify(m_inputObject)) {
        m_platform->hideInputPanel();
        return;
    }
    bool isInt = false;
    // Without the property the conversion fails, and the digit keyboard stays off as set above.
    const int hints = dynamicProperty(m_inputObject, "keyboardHints").toInt(&isInt);
    if (isInt)
        decodeHints(hints);
    Q_EMIT digitalKeyboardChanged();
    Q_EMIT focusInputChanged();
}

QString VirtualKeyboardInputContext::placeholderText() const
{
    if (m_textField)
        return m_textField->placeholderText();
    if (m_textArea)
        return m_textArea->placeholderText();
    return QString();
}

QString VirtualKeyboardInputContext::getText() const
{
    if (m_textInput)
        return m_textInput->text();
    if (m_textEdit)
        return m_textEdit->text();
    if (m_textField)
        return m_textField->text();
    if (m_textArea)
        return m_textArea->text();
    // Reached for an object from openKeyboard that is none of the four kinds. With no such object
    // the variant is invalid and the result is empty.
    const QVariant text = dynamicProperty(m_openedObject, "text");
    return text.canConvert<QString>() ? text.toString() : QString();
}

QString VirtualKeyboardInputContext::getLayoutType() const
{
    return m_layoutType;
}

QString VirtualKeyboardInputContext::getKeyboardTitle() const
{
    if (!m_digitKeyboard)
        return QString();
    const QVariant title = dynamicProperty(m_inputObject, "keyboardTitle");
    return title.isValid() ? title.toString() : QString();
}

// Asks the field afresh at each call, unlike the stored m_validator. Text edits and text areas
// have no validator, so they give null.
QValidator *VirtualKeyboardInputContext::fieldValidator() const
{
    if (m_textInput)
        return m_textInput->validator();
    if (m_textField)
        return m_textField->validator();
    return nullptr;
}

QString VirtualKeyboardInputContext::getKeyboardRange() const
{
    if (!m_digitKeyboard)
        return QString();
    return KeyboardValidators::rangeLine(fieldValidator());
}

bool VirtualKeyboardInputContext::getKeyboardSelectAll() const
{
    // Selecting all is the default; a field has to set the property to false to prevent it.
    const QVariant selectAll = dynamicProperty(m_inputObject, "keyboardSelectAll");
    return selectAll.isValid() ? selectAll.toBool() : true;
}

QValidator *VirtualKeyboardInputContext::getKeyboardValidator()
{
    m_validator = fieldValidator();
    return m_validator.data();
}

int VirtualKeyboardInputContext::getKeyboardMaxLength() const
{
    if (m_textInput)
        return m_textInput->maxLength();
    if (m_textField)
        return m_textField->maxLength();
    return kNoLengthLimit;
}

int VirtualKeyboardInputContext::getKeyboardEchoMode() const
{
    if (m_textInput)
        return m_textInput->echoMode();
    if (m_textField)
        return m_textField->echoMode();
    return QQuickTextInput::Normal;
}

bool VirtualKeyboardInputContext::acceptable(const QValidator *validator, const QString &text) const
{
    if (!validator)
        return true;
    // validate takes its text by reference and may change it, so it gets a copy. Intermediate
    // counts as not acceptable: a half-typed number cannot be entered.
    QString copy = text;
    int position = 0;
    return validator->validate(copy, position) == QValidator::Acceptable;
}

void VirtualKeyboardInputContext::validate(const QString &text)
{
    // Without a stored validator no signal is sent, so the Enter status stays as the keyboard last
    // had it.
    if (!m_validator)
        return;
    Q_EMIT enterStatusChanged(acceptable(m_validator, text));
}

void VirtualKeyboardInputContext::setKeyboardRectangle(const QRectF &rect)
{
    if (m_platform)
        m_platform->setKeyboardRect(rect);
}

// Refuses null and objects without a "text" property before touching any state, so a failed call
// leaves the current field selected.
bool VirtualKeyboardInputContext::openKeyboard(QObject *openObject, int keyboardHints)
{
    if (!openObject || !openObject->property("text").isValid())
        return false;
    clearItems();
    m_openedObject = openObject;
    m_inputObject = openObject;
    // The result may be false: such an object is still read and written through its "text"
    // property.
    classify(openObject);
    decodeHints(keyboardHints);
    Q_EMIT digitalKeyboardChanged();
    Q_EMIT focusInputChanged();
    return true;
}

void VirtualKeyboardInputContext::finishEditing(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return;
    // A text item losing active focus can report the end of editing by itself. One without active
    // focus, as openKeyboard allows, has nothing to lose, so its signal is invoked by name.
    if (item->hasActiveFocus())
        item->setFocus(false);
    else
        QMetaObject::invokeMethod(item, "editingFinished");
}

bool VirtualKeyboardInputContext::enterText(const QString &text)
{
    QString value = text;
    int decimals = 0;
    if (KeyboardValidators::doubleDecimals(m_validator, &decimals)) {
        // Written with the validator's decimals; a text that is no number is refused rather
        // than replaced by a made-up zero.
        bool ok = false;
        // The C locale reads a point as the decimal sign whatever the user's locale. The finite
        // test is needed because "inf" and "nan" convert successfully. With two decimals,
        // "3.14159" becomes "3.14".
        const double number = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !qIsFinite(number)) {
            Q_EMIT enterStatusChanged(false);
            return false;
        }
        value = QString::number(number, 'f', decimals);
    }
    // Only a text the field's own validator accepts reaches the field.
    if (!acceptable(fieldValidator(), text) || !acceptable(fieldValidator(), value)) {
        Q_EMIT enterStatusChanged(false);
        return false;
    }

    // Kept in a local pointer, because finishEditing can move the focus and lead back to
    // onInputItemChanged, which clears the members.
    if (QQuickTextInput *input = m_textInput ? m_textInput.data() : m_textField.data()) {
        input->setText(value);
        // setText does not count as a user's edit and does not emit textEdited, so handlers of
        // that signal are called by name.
        QMetaObject::invokeMethod(input, "textEdited");
        if (input->hasAcceptableInput())
            QMetaObject::invokeMethod(input, "accepted");
        finishEditing(input);
    } else if (QQuickTextEdit *edit = m_textEdit ? m_textEdit.data() : m_textArea.data()) {
        edit->setText(value);
        finishEditing(edit);
    } else if (m_openedObject) {
        const QVariant current = m_openedObject->property("text");
        if (current.canConvert<QString>())
            m_openedObject->setProperty("text", value);
    }

    if (m_platform)
        m_platform->hideInputPanel();
    return true;
}

void VirtualKeyboardInputContext::hideVirtualKeyboard()
{
    if (!m_platform)
        return;
    QObject *item = m_textInput ? static_cast<QObject *>(m_textInput.data())
                  : m_textEdit  ? static_cast<QObject *>(m_textEdit.data())
                  : m_textField ? static_cast<QObject *>(m_textField.data())
                                : static_cast<QObject *>(m_textArea.data());
    // Nothing is written to the field here. For an object that is no text item the pointer is
    // null, and finishEditing does nothing.
    finishEditing(item);
    m_platform->hideInputPanel();
}
