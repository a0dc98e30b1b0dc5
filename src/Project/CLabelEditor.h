/*
 * Offers QML the number codes of the label tables as functions, and the calls that take those
 * codes back as arguments. A page loads with readAllLabels, shows the rows, edits them by type and
 * row, and ends with saveAllLabels. The modified property follows the edits through its signal, so
 * QML can bind to it.
 */
#pragma once

// The label tables of the open project (I/O, AD/DA, B/R/D), published as "m_labelEditor".
// The table lives in the controller library; this object only forwards reads and edits and
// remembers whether the loaded table holds edits that are not saved yet.

#include "ProjectPage.h"

#include <QStringList>
#include <QVariantList>

namespace TarvixBusiness {
class IConnection;
class IProject;
class ILabelCollection;
struct LabelItem;
}

class CLabelEditor : public GProxyBase, public CPluginBase<CLabelEditor>
{
    Q_OBJECT
    // True after an accepted edit until the table is saved or read again.
    Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)
public:
    explicit CLabelEditor(QObject *parent = nullptr);
    ~CLabelEditor() override;

    QString pluginName() const override { return QStringLiteral("LabelEditor"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

    // The codes form separate sets that reuse the same small numbers: 0 is ioInputBitType,
    // ioStandardType, ioBitType and corvaneType alike. A code therefore has meaning only in its
    // own argument position, and mixing up two arguments still compiles and runs.
    Q_INVOKABLE int ioInputBitType() const { return 0; }
    Q_INVOKABLE int ioOutputBitType() const { return 1; }
    Q_INVOKABLE int ioInputByteType() const { return 2; }
    Q_INVOKABLE int ioOutputByteType() const { return 3; }
    Q_INVOKABLE int ioInputWordType() const { return 4; }
    Q_INVOKABLE int ioOutputWordType() const { return 5; }
    Q_INVOKABLE int dAType() const { return 6; }
    Q_INVOKABLE int aDType() const { return 7; }
    Q_INVOKABLE int bType() const { return 8; }
    Q_INVOKABLE int rType() const { return 9; }
    Q_INVOKABLE int dType() const { return 10; }
    Q_INVOKABLE int ioStandardType() const { return 0; }
    Q_INVOKABLE int ioSlaveSceneType() const { return 1; }
    Q_INVOKABLE int ioMasterSceneType() const { return 2; }
    Q_INVOKABLE int ioMemoryType() const { return 3; }
    Q_INVOKABLE int ioBitType() const { return 0; }
    Q_INVOKABLE int ioByteType() const { return 1; }
    Q_INVOKABLE int ioWordType() const { return 2; }
    // The only two link codes that the AD/DA edits accept.
    Q_INVOKABLE int corvaneType() const { return 0; }
    Q_INVOKABLE int etherCatType() const { return 1; }

    Q_INVOKABLE bool readAllLabels();
    Q_INVOKABLE bool saveAllLabels();
    Q_INVOKABLE QStringList getInitIoItems(int labelType, int ioType, int dataType);
    Q_INVOKABLE QStringList getInitAdDaItems(int labelType, int addaType);
    Q_INVOKABLE QStringList getInitOtherItems(int labelType);
    // Each row is a list of index, name, label and description. The result is empty when the link
    // is down, so an empty table does not prove that the group has no items.
    Q_INVOKABLE QVariantList getIoItems(int labelType, int ioType, int dataType);
    Q_INVOKABLE QVariantList getAdDaItems(int labelType, int addaType);
    Q_INVOKABLE QVariantList getOtherItems(int labelType);
    Q_INVOKABLE int getIoStartIndex(int ioType, int dataType);
    // Must agree with the offset in adDaAbsolute; if only one changes, the page shows one index
    // and edits another.
    Q_INVOKABLE int getAdDaStartIndex(int addaType) const { return addaType == 1 ? 64 : 0; }
    // In the modify calls for I/O and AD/DA, `index` counts from the start of the group, not of
    // the whole table. False means that nothing was changed, and the modified flag stays as it
    // was.
    Q_INVOKABLE bool modifyIoItemLabel(int labelType, int ioType, int dataType, QString label, int index);
    Q_INVOKABLE bool modifyIoItemDescription(int labelType, int ioType, int dataType, QString des, int index);
    Q_INVOKABLE bool modifyAdDaItemLable(int labelType, int addaType, QString label, int index);
    Q_INVOKABLE bool modifyAdDaItemDescription(int labelType, int addaType, QString des, int index);
    Q_INVOKABLE bool modifyOtherItemLabel(int labelType, QString label, int index);
    Q_INVOKABLE bool modifyOtherItemDescription(int labelType, QString des, int index);
    Q_INVOKABLE bool isLabelExisted(QString label);
    Q_INVOKABLE void showLabelExisted();

    bool modified() const { return m_modified; }

signals:
    void modifiedChanged();

private:
    bool ready() const;
    // True when the label may not be used.
    bool labelRefused(const QString &label);
    int ioAbsolute(int ioType, int dataType, int index);   // -1 beyond the group's limit
    static int adDaAbsolute(int addaType, int index);       // -1 for another link or channel
    bool setLabel(int labelType, int absolute, const QString &label);
    bool setDescription(int labelType, int absolute, const QString &des);
    // The one place that writes m_modified after construction, so the signal and the flag cannot
    // drift apart.
    void setModified(bool on);
    static QStringList names(const std::vector<TarvixBusiness::LabelItem> &items);
    static QVariantList rows(int count, const std::vector<TarvixBusiness::LabelItem> &items);

    QString m_ownQml;
    TarvixBusiness::IConnection *m_connection = nullptr;        // not owned
    TarvixBusiness::IProject *m_project = nullptr;              // not owned
    // Obtained from m_project, so it is null whenever there is no project.
    TarvixBusiness::ILabelCollection *m_labels = nullptr;       // not owned
    bool m_modified = false;
};
