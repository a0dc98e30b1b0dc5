#pragma once

// The alarm log and the operation log, published to QML as "_log". Every page records the
// operator's actions through recordOperation; the log page reads and clears both logs.

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QString>
#include <QVariantList>

#include <string>
#include <vector>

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
    // The time is kept as a number and written out when read: an entry made while a page is
    // being made holds one piece of the heap (its text), not three, among the page's pieces,
    // which then stay in use between the ones the page gives back.
    struct Operation {
        qint64 msecs = 0;
        QString describe;
    };

    int clearOperationLog();
    // The i-th operation, newest first (i < m_operationCount).
    const Operation &operationAt(int i) const;

    bool m_updated = true;
    int m_currentType = 1;
    // A ring of kMaxOperations entries made at once; the newest at m_newestOperation.
    std::vector<Operation> m_operations;
    int m_newestOperation = -1;
    int m_operationCount = 0;
    TarvixBusiness::IWarnInfo *m_warnInfo = nullptr; // not owned
    bool m_pageVisible = false;
    TarvixBusiness::IUser *m_user = nullptr;          // not owned
};
