#pragma once

#include <QtCore/QRectF>
#include <QtGui/qpa/qplatforminputcontext.h>
#include <QtGui/qpa/qplatforminputcontextplugin_p.h>

// A platform input context that only knows whether its panel is shown and where: enough
// for Qt to report the on-screen keyboard as the real one does.
class TestKeyboardContext : public QPlatformInputContext
{
    Q_OBJECT

public:
    static TestKeyboardContext *instance;

    TestKeyboardContext() { instance = this; }
    ~TestKeyboardContext() override { instance = nullptr; }

    bool isValid() const override { return true; }
    bool isInputPanelVisible() const override { return m_visible; }
    void showInputPanel() override { setShown(true); }
    void hideInputPanel() override { setShown(false); }
    QRectF keyboardRect() const override { return m_rect; }

    void setRect(const QRectF &rect)
    {
        m_rect = rect;
        emitKeyboardRectChanged();
    }

private:
    void setShown(bool shown)
    {
        if (m_visible == shown)
            return;
        m_visible = shown;
        emitInputPanelVisibleChanged();
    }

    bool m_visible = false;
    QRectF m_rect;
};

class TestKeyboardPlugin : public QPlatformInputContextPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "testkeyboard.json")

public:
    QPlatformInputContext *create(const QString &key, const QStringList &) override
    {
        return key == QLatin1String("pendaratestkeyboard") ? new TestKeyboardContext : nullptr;
    }
};
