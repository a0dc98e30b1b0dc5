#pragma once

// The global pop-up tips' proxy, published to QML as "_globalTipPopup": relays the logging
// library's tips (self-closing, with a close mark, with an operation) to the tip column of
// the main view and hands a clicked operation back to the library. QML pages raise tips by
// emitting addGlobalTipPopup themselves; their warnings and errors also go into the message
// bar, as a line of their own, so that they outlast the tip.

#include <GProxyBase.h>

#include <TarvixLog/GlobalTip.h>

#include <QString>

#include <string>

class CGlobalTipPopup : public GProxyBase
{
    Q_OBJECT

public:
    explicit CGlobalTipPopup(QObject *parent = nullptr);
    ~CGlobalTipPopup() override;

signals:
    // type: 0 closes itself, 1 has a close mark; infoType: 0 message, 1 success, 2 warning, 3 error.
    void addGlobalTipPopup(int type, int infoType, QString tipInfo);
    void addGlobalOperateTipPopup(int id, int infoType, QString tipInfo, QString operationInfo);
    // A tip about the operation `key`: it takes the place of the failure tips of that
    // operation (or of its parts) still showing.
    void addKeyedGlobalTipPopup(int type, int infoType, QString tipInfo, QString key);
    // The operation `key` went well: its failure tips go.
    void withdrawGlobalTips(QString key);

public:
    Q_INVOKABLE void executeOperate(int id);
    // A tip a page raises about one of its operations (`key`, a MessageKey's text): it takes
    // the place of that operation's failures said before, on the bar and in the tips; a
    // warning or an error goes into the bar under the key as well.
    Q_INVOKABLE void raiseTip(int type, int infoType, const QString &tipInfo, const QString &key);
    // A page's operation `key` went well without a word: its standing failures go.
    Q_INVOKABLE void withdraw(const QString &key);

private:
    void onPopupTip(TarvixLog::GlobalTip::TipType type, std::string text, std::string key);
    void onTipRaised(int type, int infoType, const QString &tipInfo);
    void onPopupOperateTip(TarvixLog::GlobalTip::OperateTipType type, int id, std::string tip,
                           std::string operation);

    bool m_relaying = false;  // the library's own tips already chose their outputs
};
