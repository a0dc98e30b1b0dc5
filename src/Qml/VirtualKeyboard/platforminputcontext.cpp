#include "platforminputcontext.h"
#include "keyboardlog_p.h"

#include <QtCore/QtMath>

PlatformInputContext::PlatformInputContext() = default;
PlatformInputContext::~PlatformInputContext() = default;

bool PlatformInputContext::isValid() const
{
    return true;
}

// No composition happens here: the keyboard edits its own copy of the text and writes it
// back on Enter, so there is nothing to reset, commit or update.
void PlatformInputContext::reset() {}
void PlatformInputContext::commit() {}
void PlatformInputContext::update(Qt::InputMethodQueries) {}
void PlatformInputContext::invokeAction(QInputMethod::Action, int) {}

QRectF PlatformInputContext::keyboardRect() const
{
    return m_keyboardRect;
}

bool PlatformInputContext::isAnimating() const
{
    return false;
}

void PlatformInputContext::showInputPanel()
{
    setPanelVisible(true);
}

void PlatformInputContext::hideInputPanel()
{
    setPanelVisible(false);
}

void PlatformInputContext::setPanelVisible(bool visible)
{
    qCDebug(lcKeyboard) << "panel" << (visible ? "shown" : "hidden") << "for" << m_focusObject;
    const bool shownNow = visible && !m_visible;
    m_visible = visible;
    emitInputPanelVisibleChanged();
    Q_EMIT keyboardVisibleChanged(visible);
    // Shown again while the same field kept the focus (the panel was hidden, the page may
    // have changed the text since): no focus change follows, so the keyboard would edit its
    // old copy and Enter would write that back over the page's newer text. Once the events
    // of this showing are handled, and unless a focus change came in the meantime, the
    // keyboard is told to read again.
    if (shownNow) {
        m_reloadPending = true;
        QMetaObject::invokeMethod(this, [this] {
            if (!m_reloadPending)
                return;
            m_reloadPending = false;
            if (m_visible)
                Q_EMIT inputPanelReshown();
        }, Qt::QueuedConnection);
    } else if (!visible) {
        m_reloadPending = false;
    }
}

bool PlatformInputContext::isInputPanelVisible() const
{
    return m_visible;
}

QLocale PlatformInputContext::locale() const
{
    return m_locale;
}

Qt::LayoutDirection PlatformInputContext::inputDirection() const
{
    return m_inputDirection;
}

void PlatformInputContext::setFocusObject(QObject *object)
{
    const bool changed = object != m_focusObject.data();
    qCDebug(lcKeyboard) << "focus object set" << object << "panel visible" << m_visible;
    m_focusObject = object;
    // Qt shows the panel as a field takes the focus, just before it hands over the new
    // focus object; so a change while hidden is only stored.
    if (changed && m_visible) {
        m_reloadPending = false;
        Q_EMIT focusObjectChanged();
    }
    update(Qt::ImQueryAll);
}

QObject *PlatformInputContext::focusObject() const
{
    return m_focusObject.data();
}

void PlatformInputContext::setKeyboardRect(const QRectF &rect)
{
    const bool same = qFuzzyCompare(rect.x() + 1.0, m_keyboardRect.x() + 1.0)
                      && qFuzzyCompare(rect.y() + 1.0, m_keyboardRect.y() + 1.0)
                      && qFuzzyCompare(rect.width() + 1.0, m_keyboardRect.width() + 1.0)
                      && qFuzzyCompare(rect.height() + 1.0, m_keyboardRect.height() + 1.0);
    if (same)
        return;
    m_keyboardRect = rect;
    emitKeyboardRectChanged();
}

void PlatformInputContext::setLocale(const QLocale &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    emitLocaleChanged();
}

void PlatformInputContext::setInputDirection(Qt::LayoutDirection direction)
{
    if (direction == m_inputDirection)
        return;
    m_inputDirection = direction;
    emitInputDirectionChanged(direction);
}

QStringList PlatformInputContext::inputMethods() const
{
    return m_inputMethods;
}

void PlatformInputContext::setInputMethods(const QStringList &methods)
{
    m_inputMethods = methods;
}
