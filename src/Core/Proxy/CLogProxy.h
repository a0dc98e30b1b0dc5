#pragma once

// The alarm log and the operation log, published to QML as "_log". Every page records the
// operator's actions through recordOperation; the log page reads and clears both logs.

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QList>
#include <QString>
#include <QVariantList>

#include <string>

namespace TarvixBusiness {
class IUser;
class IWarnInfo;
}

class CLogProxy : public GProxyBase, public CPluginBase<CLogProxy>
{
    Q_OBJECT

public:
    explicit CLogProxy(QObject *parent = nullptr);
    ~CLogProxy() override;

    static constexpr int kMaxOperations = 1000;

    QString getQml() const override { return m_qml; }

    Q_INVOKABLE void recordOperation(QString str);
    Q_INVOKABLE void setCurrentLogType(int type);
    Q_INVOKABLE QVariantList getLogList(int type, int startIndex = 0, int count = kMaxOperations);
    // 0 cleared; -2 the operator's mode may not clear; -1 the log could not be cleared (said
    // to the operator, the log kept).
    Q_INVOKABLE int clearLog(int type, int startIndex = 0, int count = 1);
    Q_INVOKABLE int checkLogClearPermission();
    Q_INVOKABLE bool isHadUpdated();
    Q_INVOKABLE void setVisible(bool visible);

    // True when `folder` is a logger's own folder directly inside the log root (the folder
    // that also holds `siblingFolder`, another logger's), and nothing else.
    static bool isOwnLoggerFolder(const QString &folder, const QString &siblingFolder);

signals:
    void sigAddOperation(QString timeStr, QString describe);
    void removeEndOperation();
    void sigAddWarning(QString describe, QString timeStr);
    void newLog();

public slots:
    void onAddWarning(QString time, QString errorCode, QString content);
    void onRecordOperation(std::string info);

private:
    struct Operation {
        int type = 1;
        QString time;
        QString describe;
    };

    int clearOperationLog();

    bool m_updated = true;
    int m_currentType = 1;
    QList<Operation> m_operations; // newest first
    TarvixBusiness::IWarnInfo *m_warnInfo = nullptr; // not owned
    bool m_pageVisible = false;
    TarvixBusiness::IUser *m_user = nullptr;          // not owned
};
