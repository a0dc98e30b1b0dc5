/*
 * Carries tips between the logging library and QML in both directions. Signals of the GlobalTip
 * singleton arrive in private handlers, which turn enum values and UTF-8 strings into plain ints
 * and QStrings and emit them for the tip column. A tip raised from QML passes through onTipRaised,
 * which copies warnings and errors into the message bar. m_relaying keeps the two directions
 * apart, since an unkeyed library tip leaves through the very signal that onTipRaised listens to.
 */
#include "CGlobalTipPopup.h"

#include <LogHelper.h>
#include <TarvixLog/PrintInfo.h>

#include <QQmlContext>
#include <QScopedValueRollback>
#include <QQmlEngine>

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace

CGlobalTipPopup::CGlobalTipPopup(QObject *parent)
    : GProxyBase(parent)
{
    engine()->rootContext()->setContextProperty(QStringLiteral("_globalTipPopup"), this);

    // The library raises tips on any thread; the queued delivery needs the types.
    using TarvixLog::GlobalTip;
    qRegisterMetaType<GlobalTip::TipType>("TipType");
    qRegisterMetaType<GlobalTip::TipType>("TarvixLog::GlobalTip::TipType");
    qRegisterMetaType<GlobalTip::OperateTipType>("TarvixLog::GlobalTip::OperateTipType");
    qRegisterMetaType<std::string>("std::string");

    GlobalTip *tips = GlobalTip::getInstance();
    connect(tips, &GlobalTip::popupTipSignal, this, &CGlobalTipPopup::onPopupTip);
    connect(tips, &GlobalTip::popupOperateTipSignal, this, &CGlobalTipPopup::onPopupOperateTip);
    connect(tips, &GlobalTip::tipsWithdrawnSignal, this,
            [this](const std::string &key) { emit withdrawGlobalTips(fromUtf8(key)); });
    // QML emits the signal itself; the tip goes on showing as before.
    connect(this, &CGlobalTipPopup::addGlobalTipPopup, this, &CGlobalTipPopup::onTipRaised,
            Qt::DirectConnection);
}

CGlobalTipPopup::~CGlobalTipPopup() = default;

void CGlobalTipPopup::onPopupTip(TarvixLog::GlobalTip::TipType type, std::string text, std::string key)
{
    const int value = int(type);
    // One number holds both choices: dividing by 4 gives the closing behaviour and the remainder
    // gives the severity. 6 becomes type 1 and infoType 2, a warning with a close mark. Values
    // outside 0 to 7 are dropped.
    if (value < 0 || value > 7)
        return;
    if (!key.empty()) {
        emit addKeyedGlobalTipPopup(value / 4, value % 4, fromUtf8(text), fromUtf8(key));
        return;
    }
    // The connection to onTipRaised is direct, so it runs inside the emit while the flag is still
    // set and leaves the bar alone. A queued call would come after the flag was restored, and the
    // line would be added.
    QScopedValueRollback<bool> relaying(m_relaying, true);
    emit addGlobalTipPopup(value / 4, value % 4, fromUtf8(text));
}

// A warning or an error a page raised as a tip: the tip closes after 1.5 s, the bar keeps
// the line. The text is the page's own, taken literally.
void CGlobalTipPopup::onTipRaised(int type, int infoType, const QString &tipInfo)
{
    if (m_relaying || (type != 0 && type != 1))
        return;
    using TarvixLog::PrintInfo;
    if (infoType == 2)
        PrintInfo::getInstance()->addPendingMessage(PrintInfo::Warning, tipInfo.toStdString());
    else if (infoType == 3)
        PrintInfo::getInstance()->addPendingMessage(PrintInfo::Error, tipInfo.toStdString());
}

void CGlobalTipPopup::raiseTip(int type, int infoType, const QString &tipInfo, const QString &key)
{
    if (type != 0 && type != 1)
        return;
    // Without a key the plain signal is enough, as onTipRaised then fills the bar. The keyed
    // signal has no such listener, so the bar is handled here, below.
    if (key.isEmpty()) {
        emit addGlobalTipPopup(type, infoType, tipInfo);
        return;
    }
    using TarvixLog::PrintInfo;
    if (infoType == 2 || infoType == 3)
        PrintInfo::getInstance()->addPendingMessage(infoType == 2 ? PrintInfo::Warning : PrintInfo::Error,
                                                    tipInfo.toStdString(), key.toStdString());
    else
        PrintInfo::getInstance()->withdrawMessages(key.toStdString());
    emit addKeyedGlobalTipPopup(type, infoType, tipInfo, key);
}

void CGlobalTipPopup::withdraw(const QString &key)
{
    if (!key.isEmpty())
        withdrawMessages(MessageKey(key.toStdString()));
}

void CGlobalTipPopup::onPopupOperateTip(TarvixLog::GlobalTip::OperateTipType type, int id, std::string tip,
                                        std::string operation)
{
    const int value = int(type);
    if (value < 0 || value > 3)
        return;
    // The id goes to QML unchanged and comes back through executeOperate when the operation is
    // clicked.
    emit addGlobalOperateTipPopup(id, value, fromUtf8(tip), fromUtf8(operation));
}

void CGlobalTipPopup::executeOperate(int id)
{
    TarvixLog::GlobalTip::getInstance()->executeOperateTip(id);
}
