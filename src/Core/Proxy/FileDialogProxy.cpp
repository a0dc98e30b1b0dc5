/*
 * Lets QML ask for an existing file or a folder through Qt's own widget dialog, with its texts in
 * the panel's language. Both entry points build a QFileDialog with a start folder, set its mode
 * and hand it to choose(), which relabels it, runs it modally and returns the picked path, or an
 * empty string when cancelled. The folder last shown lives in one static string that both kinds of
 * chooser share, so all of this belongs on the GUI thread.
 */
#include "FileDialogProxy.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QListView>
#include <QQmlEngine>
#include <QUrl>

namespace {
// Without a loaded translation the Chinese source text itself comes back.
QString tr(const char *text) { return QCoreApplication::translate("Pendara", text); }

// The file list's column titles, sizes and kinds in the panel's language.
class PanelHeaders : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The titles follow QFileSystemModel's column order: name, size, type, date modified.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const titles[] = {"名称", "大小", "类型", "修改日期"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return tr(titles[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The cast gives null while the source is not a QFileSystemModel; the base class then
        // answers, as it does for the name and date columns.
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 2))
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy, while fileInfo() needs one of the file model's own.
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        // suffix() is the part after the last dot, so "a.tar.gz" is shown as a "gz" file.
        if (index.column() == 2)
            return info.isDir() ? tr("文件夹") : info.suffix().isEmpty() ? tr("文件") : info.suffix() + tr(" 文件");
        if (info.isDir())
            return QString();
        const qint64 bytes = info.size();
        if (bytes < 1024)
            return tr("%1 字节").arg(bytes);
        // Units step by 1024: 1023 stays in bytes, 1536 gives "1.5 KB" and 1572864 gives "1.5 MB",
        // the largest unit.
        return bytes < 1024 * 1024 ? QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 1)
                                   : QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
    }
};

// The folder a chooser opened in last: the next one starts there (else in the user's home,
// never among the program's own folders).
QString &lastFolder()
{
    static QString folder;
    return folder;
}

QString startFolder(const QString &dir)
{
    if (!dir.isEmpty())
        return dir;
    // The remembered folder may have been removed since, so it is checked again at each use.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    return QDir::homePath();
}

// A bare pattern ("*.pts") by the kind the pendant's own dialog names it.
QString namedFilters(const QString &filter)
{
    static const struct { const char *suffix; const char *kind; } kinds[] = {
        {"prj", "工程配置文件"}, {"pts", "点文件"}, {"pro", "程序文件"}};
    QStringList out;
    for (const QString &f : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        QString named = f;
        // An entry with a parenthesis already has a name and is kept: "*.pts;;Text (*.txt)"
        // becomes "点文件 (*.pts);;Text (*.txt)" when untranslated. A bare pattern of no listed kind
        // also passes unchanged.
        if (!f.contains(QLatin1Char('(')))
            for (const auto &k : kinds)
                if (f.trimmed() == QStringLiteral("*.") + QLatin1String(k.suffix))
                    named = tr(k.kind) + QStringLiteral(" (") + f.trimmed() + QLatin1Char(')');
        out << named;
    }
    return out.join(QStringLiteral(";;"));
}

// Qt's own chooser, in the panel's language rather than Qt's English (no Qt translation
// ships with the panel).
QString choose(QFileDialog &dialog, const QString &acceptText)
{
    // The proxy model, side bar and child widgets used below belong to Qt's widget dialog, so the
    // native one is ruled out first.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog is the model's parent and deletes it.
    dialog.setProxyModel(new PanelHeaders(&dialog));
    // The side bar's places by their folders' names ("Computer" would stay English), wide
    // enough for the longest.
    const QList<QUrl> places{QUrl::fromLocalFile(QDir::rootPath()), QUrl::fromLocalFile(QDir::homePath())};
    dialog.setSidebarUrls(places);
    // Found by the object name Qt gives it internally; if there is no such child, only the
    // widening is skipped.
    if (auto *side = dialog.findChild<QListView *>(QStringLiteral("sidebar"))) {
        int wide = 0;
        for (const QUrl &place : places)
            wide = qMax(wide, side->fontMetrics().horizontalAdvance(QFileInfo(place.toLocalFile()).fileName()
                                                                     + QStringLiteral("/")));
        side->setMinimumWidth(wide + side->iconSize().width() + 48);
    }
    // A folder chooser names its one kind in Qt's English ("Directories").
    if (dialog.fileMode() == QFileDialog::Directory)
        if (auto *kind = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < kind->count(); ++i)
                kind->setItemText(i, tr("文件夹"));
    dialog.setLabelText(QFileDialog::LookIn, tr("查找范围："));
    dialog.setLabelText(QFileDialog::FileName, dialog.fileMode() == QFileDialog::Directory ? tr("文件夹：") : tr("文件名："));
    dialog.setLabelText(QFileDialog::FileType, tr("文件类型："));
    dialog.setLabelText(QFileDialog::Accept, acceptText);
    dialog.setLabelText(QFileDialog::Reject, tr("取消"));
    const int answer = dialog.exec();
    // Stored before the answer is checked, so a cancelled chooser also moves the next one's start
    // folder.
    lastFolder() = dialog.directory().absolutePath();
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
} // namespace

FileDialogProxy::FileDialogProxy(QObject* parent)
    : GProxyBase(parent)
{
    // QML reaches this object by that name; the context does not take ownership of it.
    engine()->rootContext()->setContextProperty(QStringLiteral("_fileDialog"), this);
}

QString FileDialogProxy::openFileDialog(QString title, QString dir, QString filter)
{
    QFileDialog dialog(nullptr, title, startFolder(dir), namedFilters(filter));
    dialog.setObjectName(QStringLiteral("panelFileChooser"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return choose(dialog, tr("打开"));
}

QString FileDialogProxy::openDirectoryDialog(QString title, QString dir)
{
    QFileDialog dialog(nullptr, title, startFolder(dir));
    dialog.setObjectName(QStringLiteral("panelFileChooser"));
    // Set before choose(), which reads the mode to pick the folder labels.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return choose(dialog, tr("选择"));
}
