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
#include <mutex>
#include <string>
#include <vector>

class QTimer;

class CPrintInfoBar : public GProxyBase
{
    Q_OBJECT
    // What the bar shows: the entries of the chosen type, kept in step with every refresh.
    Q_PROPERTY(PrintInfoLines *lines READ lines CONSTANT)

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

signals:
    void changePrintInfoBarVisibleSig();
    void newInfoFlagVisibleChange(bool visible);
    void sigWaiting(QString info);
    void addPrintInfoSig(QString info);
    void resetPrintInfoSig(QString info);
    void addPositionPrintInfo(QString info);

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
    Q_INVOKABLE void outputWarning(QString info);
    Q_INVOKABLE void outputError(QString info);

private:
    struct InfoEntry {
        uint8_t type = 0;
        QString text;   // the HTML line
        QString plain;  // the same line as plain text
    };

    void onPrintInfo(TarvixLog::PrintInfo::InfoType type, std::string message);
    void onPrintInfoBatch(const std::vector<TarvixLog::PrintInfo::PendingMessage> &list);
    void onWaitingInfo(std::string text);
    void boundBetweenRefreshes();  // caller holds m_mutex

    static QString plainText(const std::string &message);
    static QString escaped(QString text);
    static InfoEntry makeEntry(const QString &time, int type, const QString &plain);
    static QString summaryLine(int type, const QString &plain);
    QString joinedText(int first, int end, uint8_t filter) const;  // caller holds m_mutex
    QVector<PrintInfoLines::Line> shownLines(int first, int end, uint8_t filter) const;  // caller holds m_mutex

    QTimer *m_refreshTimer = nullptr;
    bool m_barVisible = false;
    int m_pendingCount = 0;
    mutable std::mutex m_mutex;
    QString m_latestInfo;
    QVector<InfoEntry> m_entries;
    uint8_t m_currentInfoType = 0;
    bool m_trimmedSinceRefresh = false;
    PrintInfoLines m_lines;
};
