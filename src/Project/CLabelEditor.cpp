/*
 * Connects the label page to the controller library's label collection. Reads turn the library's
 * items into rows for QML; edits turn a row within a group into an absolute index and go through
 * setLabel or setDescription, the two places that mark the table as modified. Edits stay in the
 * loaded table until saveAllLabels stores and downloads them. A successful save or a fresh
 * readAllLabels clears the mark.
 */
#include "CLabelEditor.h"

#include "ControllerText.h"
#include "OperationKeys.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <RunAndWait.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IProject.h>

using namespace TarvixBusiness;
using ControllerText::fromController;
using ControllerText::toController;
using ProjectPage::tr;

namespace {
constexpr int kAdDaChannels = 16;   // per link
}

CLabelEditor::CLabelEditor(QObject *parent)
    : GProxyBase(parent)
{
    m_title = tr("关节点文件数据列表");
    m_titleName = tr("关节点文件数据");
    m_ownQml = QStringLiteral("qrc:/RobotPoint/LabelEditor.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_labelEditor"));

    IController *controller = g_pContext->GetController();
    m_connection = business<IConnection>(controller, Service_Connection);
    m_project = business<IProject>(controller, Service_Project);
    if (m_project)
        m_labels = m_project->labelCollection();
}

CLabelEditor::~CLabelEditor() = default;

// The null check for the edit and save methods: they use m_project and m_labels without testing
// them again.
bool CLabelEditor::ready() const
{
    return m_connection && m_connection->connectionStatus() == ConnStatus_Connected && m_project && m_labels;
}

// Emits only on a real change, so a series of edits notifies QML once.
void CLabelEditor::setModified(bool on)
{
    if (m_modified == on)
        return;
    m_modified = on;
    emit modifiedChanged();
}

// Loads the table anew from the controller. When that fails the modified mark stays as it was, so
// earlier edits still show as unsaved.
bool CLabelEditor::readAllLabels()
{
    if (!ready())
        return false;
    ILabelCollection *labels = m_labels;
    const int rc = runAndWait([labels] { return labels->loadLabels(); }, "");
    if (rc != 0) {
        writeLog<spdlog::level::err>("readAllLabels, loadLabels gave {}", rc);
        return false;
    }
    setModified(false);   // the loaded table is the controller's again
    return true;
}

bool CLabelEditor::saveAllLabels()
{
    if (!ready())
        return false;
    ILabelCollection *labels = m_labels;
    IProject *project = m_project;
    // Three steps in fixed order: store the labels, refresh the project's files, download the
    // label category. A failed store returns its code at once, so nothing is downloaded after it.
    const int rc = runAndWait([labels, project] {
        const int saved = labels->saveLabels();
        if (saved != 0)
            return saved;
        project->refreshProjectFiles();
        return project->downloadCategory(Download_Labels, 0);
    });
    if (rc != 0) {
        // The edits stay in the loaded table and the page keeps showing them as not saved:
        // the controller still holds its earlier labels.
        writeLog<spdlog::level::err>("saveAllLabels failed: {}", rc);
        popErrorMessage(OperationKeys::labelSave(project->activeProjectName()), 5, tr("标签保存失败，控制器中的标签未改变"));
        return false;
    }
    setModified(false);
    // Uses the same key as the failure message above, so both outcomes speak about the same save
    // of this project.
    popSuccessMessage(OperationKeys::labelSave(project->activeProjectName()), 5, tr("保存成功"));
    return true;
}

QStringList CLabelEditor::names(const std::vector<LabelItem> &items)
{
    QStringList out;
    for (const LabelItem &i : items)
        out << fromController(i.name);
    return out;
}

QVariantList CLabelEditor::rows(int count, const std::vector<LabelItem> &items)
{
    QVariantList out;
    // Never reads past the items received, whatever the count says: a count of 5 with 3 items
    // gives 3 rows, and a count of -1 gives none.
    const int n = std::min<int>(std::max(count, 0), int(items.size()));
    for (int k = 0; k < n; ++k) {
        const LabelItem &i = items[std::size_t(k)];
        // The outer QVariant keeps the row together as one element. Appending the bare list would
        // add its four cells to the result one by one.
        out.append(QVariant(QVariantList{i.index, fromController(i.name), fromController(i.label),
                                         fromController(i.description)}));
    }
    return out;
}

// The three getInit methods need only the label collection, so they can fill a table with names
// before the link is up. The methods that also give labels and descriptions require ready().
QStringList CLabelEditor::getInitIoItems(int labelType, int ioType, int dataType)
{
    return m_labels ? names(m_labels->getIoItemNames(labelType, ioType, dataType)) : QStringList();
}

QStringList CLabelEditor::getInitAdDaItems(int labelType, int addaType)
{
    return m_labels ? names(m_labels->getAdDaItemNames(labelType, addaType)) : QStringList();
}

QStringList CLabelEditor::getInitOtherItems(int labelType)
{
    return m_labels ? names(m_labels->getOtherItemNames(labelType)) : QStringList();
}

QVariantList CLabelEditor::getIoItems(int labelType, int ioType, int dataType)
{
    if (!ready())
        return {};
    std::vector<LabelItem> items;
    const int count = m_labels->getIoLabelItems(labelType, ioType, dataType, items);
    return rows(count, items);
}

QVariantList CLabelEditor::getAdDaItems(int labelType, int addaType)
{
    if (!ready())
        return {};
    std::vector<LabelItem> items;
    const int count = m_labels->getAdDaLabelItems(labelType, addaType, items);
    return rows(count, items);
}

QVariantList CLabelEditor::getOtherItems(int labelType)
{
    if (!ready())
        return {};
    std::vector<LabelItem> items;
    const int count = m_labels->getOtherLabelItems(labelType, items);
    return rows(count, items);
}

int CLabelEditor::getIoStartIndex(int ioType, int dataType)
{
    return m_labels ? m_labels->ioStartIndex(ioType, dataType) : -1;
}

// True means that the project does not accept the label; the error text is dropped. Call it only
// after ready(), since m_project is not tested here.
bool CLabelEditor::labelRefused(const QString &label)
{
    std::string error;
    return m_project->checkPointLabel(error, toController(label));
}

// Turns a row of an I/O group into the index used by the whole table. The limit itself is still
// valid: with a start of 100 and a limit of 115, row 15 gives 115 and row 16 gives -1.
int CLabelEditor::ioAbsolute(int ioType, int dataType, int index)
{
    const int start = m_labels->ioStartIndex(ioType, dataType);
    if (start < 0 || index < 0)   // a row before the group would address the group before it
        return -1;
    const int absolute = start + index;
    return m_labels->ioIndexLimit(ioType, dataType) < absolute ? -1 : absolute;
}

// Link 0 starts at 0 and link 1 at 64, so link 1, channel 3 gives 67. Channel 16 is refused,
// because it would lie outside the link's range.
int CLabelEditor::adDaAbsolute(int addaType, int index)
{
    if ((addaType != 0 && addaType != 1) || index < 0 || index >= kAdDaChannels)
        return -1;
    return (addaType == 1 ? 64 : 0) + index;
}

// The -1 of ioAbsolute and adDaAbsolute is caught here, before the library is called. The label
// must already have passed labelRefused.
bool CLabelEditor::setLabel(int labelType, int absolute, const QString &label)
{
    if (absolute < 0 || m_labels->setItemLabel(labelType, absolute, toController(label)) != 0)
        return false;
    setModified(true);
    withdrawMessages(OperationKeys::labelEdit(m_project->activeProjectName()));   // a label taken ends a refusal
    return true;
}

// Descriptions need no uniqueness check, and an accepted one leaves a pending label refusal on
// screen.
bool CLabelEditor::setDescription(int labelType, int absolute, const QString &des)
{
    if (absolute < 0 || m_labels->setItemDescription(labelType, absolute, toController(des)) != 0)
        return false;
    setModified(true);
    return true;
}

bool CLabelEditor::modifyIoItemLabel(int labelType, int ioType, int dataType, QString label, int index)
{
    // ready() has to come first: labelRefused and ioAbsolute both use pointers that only it has
    // tested.
    if (!ready() || labelRefused(label))
        return false;
    return setLabel(labelType, ioAbsolute(ioType, dataType, index), label);
}

bool CLabelEditor::modifyIoItemDescription(int labelType, int ioType, int dataType, QString des, int index)
{
    if (!ready())
        return false;
    return setDescription(labelType, ioAbsolute(ioType, dataType, index), des);
}

bool CLabelEditor::modifyAdDaItemLable(int labelType, int addaType, QString label, int index)
{
    if (!ready() || labelRefused(label))
        return false;
    return setLabel(labelType, adDaAbsolute(addaType, index), label);
}

bool CLabelEditor::modifyAdDaItemDescription(int labelType, int addaType, QString des, int index)
{
    if (!ready())
        return false;
    return setDescription(labelType, adDaAbsolute(addaType, index), des);
}

bool CLabelEditor::modifyOtherItemLabel(int labelType, QString label, int index)
{
    if (!ready() || labelRefused(label))
        return false;
    // These tables have no group start, so the row is already the absolute index. A negative one
    // is still refused by setLabel; the upper end is left to the collection.
    return setLabel(labelType, index, label);
}

bool CLabelEditor::modifyOtherItemDescription(int labelType, QString des, int index)
{
    if (!ready())
        return false;
    return setDescription(labelType, index, des);
}

bool CLabelEditor::isLabelExisted(QString label)
{
    return m_project && m_project->labelExists(toController(label));
}

void CLabelEditor::showLabelExisted()
{
    // Shares its key with the withdrawal in setLabel, so the next accepted label removes this
    // warning.
    popWarningMessage(OperationKeys::labelEdit(m_project ? m_project->activeProjectName() : std::string()), 5,
                      tr("存在同名标签"));
}
