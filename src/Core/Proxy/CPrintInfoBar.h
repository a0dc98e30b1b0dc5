#pragma once

// The message bar's proxy, published to QML as "_printInfo": turns the print-info channel's
// entries into coloured, time-stamped HTML lines, keeps them in a bounded list and hands
// them to the bar in one block every 300 ms. It also keeps a one-line summary of the latest
// entry for the position bar, raises the header's new-message mark while the bar is hidden,
// and relays the channel's waiting text to the main view (the waiting indicator and with it
// the input blocker of every runAndWait).

#include "PrintInfoLines.h"

#include <GProxyBase.h>

#include <TarvixLog/PrintInfo.h>

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTimer;

class CPrintInfoBar : public GProxyBase
{
    Q_OBJECT
    // What the bar shows: the entries of the chosen type, kept in step with every refresh.
    Q_PROPERTY(PrintInfoLines *lines READ lines CONSTANT)
    // The wait now shown may be ended by the operator (its cancel key).
    Q_PROPERTY(bool waitCancellable READ waitCancellable NOTIFY waitCancellableChanged)

public:
    // The bar's bound: past kMaxEntries the oldest go in steps of kTrimStep.
    static constexpr int kMaxEntries = 400;
    static constexpr int kTrimStep = 200;
    static constexpr int kRefreshMs = 300;
    static constexpr int kSummaryWidthPx = 194;

    explicit CPrintInfoBar(QObject *parent = nullptr);
    ~CPrintInfoBar() override;

    // Entries held now (for tests and the benchmark).
    int entryCount() const;
    PrintInfoLines *lines() { return &m_lines; }
    bool waitCancellable() const;

signals:
    void changePrintInfoBarVisibleSig();
    void newInfoFlagVisibleChange(bool visible);
    void sigWaiting(QString info);
    void addPrintInfoSig(QString info);
    void resetPrintInfoSig(QString info);
    void addPositionPrintInfo(QString info);
    void waitCancellableChanged();

private slots:
    void refreshPrintInfoSlot();

public:
    Q_INVOKABLE void changePrintInfoBarVisible();
    Q_INVOKABLE void setCurrentInfoType(int type);
    // The bar's tab: sets the type and shows the stored entries of that type (those still
    // pending come with the next refresh).
    Q_INVOKABLE void showInfoType(int type);
    Q_INVOKABLE QString getInfoString(int type);
    Q_INVOKABLE void getVisible(bool visible);
    // With a key (a MessageKey's text) the line reports on that operation and stands in
    // for its failure said before.
    Q_INVOKABLE void outputWarning(QString info, QString key = QString());
    Q_INVOKABLE void outputError(QString info, QString key = QString());
    // The waiting indicator's cancel key: asks the wait's work to end; returns at once.
    Q_INVOKABLE void cancelWaiting();

private:
    struct InfoEntry {
        uint8_t type = 0;
        QString text;        // the HTML line
        QString plain;       // the same line as plain text
        quint64 serial = 0;  // order of arrival, for the bar's rows
        QString key;         // the operation it reports on; empty for none
    };
    struct Store;

    // Run on the delivering thread.
    static void onPrintInfo(Store &store, TarvixLog::PrintInfo::InfoType type, const std::string &message,
                            const std::string &key);
    static void onPrintInfoBatch(Store &store, const std::vector<TarvixLog::PrintInfo::PendingMessage> &list);
    static void onWithdrawn(Store &store, const std::string &key);
    static void append(Store &store, QVector<InfoEntry> &built, int type, const QString &latest, bool replaceAll);
    // Whether a message under `said` reports on the operation `key` or on a part of it.
    static bool answersFor(const QString &said, const QString &key);
    // Takes the failures said under `key` (or a part of it) out of the list; caller holds the lock.
    static void supersede(Store &store, const QString &key, QVector<InfoEntry> &dropped);

    void onWaitingInfo(std::string text);

    static QString plainText(const std::string &message);
    static QString escaped(QString text);
    static InfoEntry makeEntry(const QString &time, int type, const QString &plain, const QString &key = QString());
    static QString summaryLine(int type, const QString &plain);
    QString joinedText(int first, int end, uint8_t filter) const;  // caller holds the lock
    QVector<PrintInfoLines::Line> shownLines(int first, int end, uint8_t filter) const;  // caller holds the lock

    QTimer *m_refreshTimer = nullptr;
    bool m_barVisible = false;
    // Shared with the channel's connections, which may still be delivering as the proxy goes.
    std::shared_ptr<Store> m_store;
    uint8_t m_currentInfoType = 0;
    PrintInfoLines m_lines;
    QVector<QMetaObject::Connection> m_deliveries;
};
