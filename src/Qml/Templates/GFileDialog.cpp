#include "GFileDialog.h"
#include "GFileSystemModel.h"
#include "GPendant.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

namespace {

const int DriveWatchInterval = 1000;  // ms between checks that the drive is still there
const char PendantMountFolder[] = "/mnt/udisk";  // where the pendant mounts its USB disk

} // namespace

GFileDialog::GFileDialog(QQuickItem *parent)
    : QQuickItem(parent), m_rootPath(defaultRootPath()), m_driveWatch(new QTimer(this))
{
    setVisible(false);
    m_driveWatch->setInterval(DriveWatchInterval);
    connect(m_driveWatch, &QTimer::timeout, this, &GFileDialog::checkUSBFLashDirveSlot);
}

GFileDialog::~GFileDialog()
{
    m_driveWatch->stop();
    delete m_model.data();
}

QString GFileDialog::defaultRootPath()
{
    const QString media = qEnvironmentVariable("PENDARA_MEDIA_ROOT");
    if (Pendara::isPendant()) {
        // The pendant mounts its USB disk on a fixed folder; a missing folder is "no disk".
        // Off the pendant (PENDARA_SANDBOX, tests) that folder lies below the sandbox.
        if (!media.isEmpty())
            return QDir::cleanPath(media);
        const QString sandbox = qEnvironmentVariable("PENDARA_SANDBOX");
        return sandbox.isEmpty() ? QString::fromLatin1(PendantMountFolder)
                                 : QDir::cleanPath(sandbox + QLatin1String(PendantMountFolder));
    }
#ifdef Q_OS_WIN
    return QStringLiteral("D:/");
#else
    return media.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(media);
#endif
}

void GFileDialog::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void GFileDialog::setSelectExisting(bool value)
{
    if (m_selectExisting == value)
        return;
    m_selectExisting = value;
    Q_EMIT fileModeChanged();
}

void GFileDialog::setSelectMultiple(bool value)
{
    if (m_selectMultiple == value)
        return;
    m_selectMultiple = value;
    Q_EMIT fileModeChanged();
}

void GFileDialog::setSelectFolder(bool value)
{
    if (m_selectFolder == value)
        return;
    m_selectFolder = value;
    Q_EMIT fileModeChanged();
}

void GFileDialog::setFolder(const QUrl &folder)
{
    if (m_folder == folder)
        return;
    m_folder = folder;
    Q_EMIT folderChanged();
}

void GFileDialog::setNameFilters(const QStringList &filters)
{
    m_nameFilters = filters;
    Q_EMIT nameFiltersChanged();
}

void GFileDialog::setSelectedNameFilter(const QString &filter)
{
    if (m_selectedNameFilter == filter)
        return;
    m_selectedNameFilter = filter;
    Q_EMIT filterSelected();
}

QUrl GFileDialog::fileUrl() const
{
    return m_fileUrls.isEmpty() ? QUrl() : m_fileUrls.first();
}

void GFileDialog::setDialogType(int type)
{
    m_dialogType = type;
    applyFilter();
    Q_EMIT dialogTypeselected();
}

void GFileDialog::setRootPath(const QString &path)
{
    if (m_rootPath == path)
        return;
    m_rootPath = path;
    Q_EMIT rootPathChanged();
}

bool GFileDialog::driveAvailable() const
{
    return !m_rootPath.isEmpty() && QFileInfo(m_rootPath).isDir();
}

void GFileDialog::applyFilter()
{
    if (!m_model)
        return;
    if (m_dialogType == Files) {
        // Every entry; Qt's NoFilter value would also set NoSymLinks and hide links.
        m_model->setFilter(QDir::AllEntries | QDir::AllDirs | QDir::Hidden | QDir::System
                           | QDir::NoDotAndDotDot);
        m_model->setNameFilterDisables(false);  // hide, rather than grey out, other files
        m_model->setNameFilters(m_nameFilters);
    } else if (m_dialogType == Folders) {
        m_model->setFilter(QDir::Dirs | QDir::AllDirs | QDir::NoDotAndDotDot);
    }
}

// A view may still hold the old model while the QML reacts to modelChanged(): the model is
// deleted only once control is back in the event loop.
void GFileDialog::dropModel()
{
    if (!m_model)
        return;
    m_model->deleteLater();
    m_model = nullptr;
}

void GFileDialog::open()
{
    qDebug() << "GFileDialog::open" << 1;
    if (!driveAvailable()) {
        close();
        Q_EMIT finished(-1);
        return;
    }
    dropModel();
    m_model = new GFileSystemModel(this);
    applyFilter();
    // The view takes the new model first, then its root index from getRootIndex().
    Q_EMIT modelChanged();
    Q_EMIT sigRootPath();
    setVisible(true);
    m_driveWatch->start();
    qDebug() << "GFileDialog::open" << 2;
}

void GFileDialog::close()
{
    m_driveWatch->stop();
    if (m_model) {
        dropModel();
        Q_EMIT modelChanged();
    }
    setVisible(false);
}

void GFileDialog::checkUSBFLashDirveSlot()
{
    if (driveAvailable())
        return;
    close();
    Q_EMIT finished(-3);
}

bool GFileDialog::createNewFolder(const QString &folderPath)
{
    // Names may hold "#", "%", "?" or spaces: a URL is decoded, a plain path taken as is.
    QString path = folderPath.startsWith(QLatin1String("file:"))
        ? QUrl(folderPath).toLocalFile()
        : folderPath;
    if (path.isEmpty()) {
        qDebug() << "create folder fail";
        return false;
    }
    // With nothing selected the QML passes a bare name: it belongs on the drive, never in
    // the program's working folder. No folder is made off the drive, nor while the drive
    // is not there (which would make its mount folder on the way).
    const QString root = QDir::cleanPath(m_rootPath);
    path = QDir::cleanPath(QDir::isRelativePath(path) ? root + QLatin1Char('/') + path : path);
    const QString rootPrefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!driveAvailable() || (path != root && !path.startsWith(rootPrefix))) {
        qDebug() << "create folder fail";
        return false;
    }
    if (QFileInfo(path).isDir())
        return true;
    const bool made = QDir().mkpath(path);
    qDebug() << (made ? "create folder success" : "create folder fail");
    return QFileInfo(path).isDir();
}

bool GFileDialog::isFileDir(const QModelIndex &index) const
{
    return m_model ? m_model->isDir(index) : false;
}

// The panel speaks Chinese whatever Qt's own translations are: the kinds the pages import
// by their names, any other file by its suffix.
QString GFileDialog::fileType(const QModelIndex &index) const
{
    if (!m_model)
        return QString();
    if (m_model->isDir(index))
        return m_model->type(index);
    const QString suffix = m_model->fileInfo(index).suffix();
    const auto tr = [](const char *text) { return QCoreApplication::translate("Pendara", text); };
    if (suffix.compare(QLatin1String("prj"), Qt::CaseInsensitive) == 0)
        return tr("工程配置文件");
    if (suffix.compare(QLatin1String("pts"), Qt::CaseInsensitive) == 0)
        return tr("点文件");
    if (suffix.compare(QLatin1String("pro"), Qt::CaseInsensitive) == 0)
        return tr("程序文件");
    if (suffix.isEmpty())
        return tr("文件");
    return tr("%1文件").arg(suffix.toUpper());
}

QString GFileDialog::getFileFolderPathName(const QModelIndex &index) const
{
    if (!m_model)
        return QString();
    const QString path = m_model->filePath(index);
    const QString folder = path.section(QLatin1Char('/'), 0, -2);
    if (folder.isEmpty() && path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");  // an item right below the root of the file system
    return folder;
}

QModelIndex GFileDialog::getRootIndex()
{
    if (!m_model)
        return QModelIndex();
    return m_model->setRootPath(m_rootPath);
}
