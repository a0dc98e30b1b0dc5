/*
 * Runs one choosing session at a time. open() replaces the model, announces it, shows the item and
 * starts a timer that polls for the root folder; close() stops the timer, drops the model and
 * hides the item. The queries that take an index answer from the current model and give false or
 * an empty string when there is none. finished() reports a missing root folder, with -1 from
 * open() and -3 from the poll.
 */
#pragma once

#include "quorbelglobal.h"

#include <QtCore/QPointer>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QUrl>
#include <QtQuick/QQuickItem>

class GFileSystemModel;
class QTimer;

// Non-visual core of the in-window file and folder chooser: a fresh file-system model for
// each opening, rooted at the removable drive, with the item queries the QML needs.
class QUORBEL_EXPORT GFileDialog : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool selectExisting READ selectExisting WRITE setSelectExisting NOTIFY fileModeChanged)
    Q_PROPERTY(bool selectMultiple READ selectMultiple WRITE setSelectMultiple NOTIFY fileModeChanged)
    Q_PROPERTY(bool selectFolder READ selectFolder WRITE setSelectFolder NOTIFY fileModeChanged)
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(QString selectedNameFilter READ selectedNameFilter WRITE setSelectedNameFilter NOTIFY filterSelected)
    Q_PROPERTY(int selectedNameFilterIndex READ selectedNameFilterIndex WRITE setSelectedNameFilterIndex NOTIFY filterSelected)
    Q_PROPERTY(QUrl fileUrl READ fileUrl)
    Q_PROPERTY(QList<QUrl> fileUrls READ fileUrls)
    Q_PROPERTY(GFileSystemModel *model READ model NOTIFY modelChanged)
    Q_PROPERTY(int dialogType READ dialogType WRITE setDialogType NOTIFY dialogTypeselected)
    Q_PROPERTY(QString rootPath READ rootPath WRITE setRootPath NOTIFY rootPathChanged)

public:
    // setDialogType() takes a plain int: any other value is stored, but applyFilter() then leaves
    // the model's filters as they are.
    enum DialogType { Files = 0, Folders = 1 };

    explicit GFileDialog(QQuickItem *parent = nullptr);
    ~GFileDialog() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool selectExisting() const { return m_selectExisting; }
    void setSelectExisting(bool value);
    bool selectMultiple() const { return m_selectMultiple; }
    void setSelectMultiple(bool value);
    bool selectFolder() const { return m_selectFolder; }
    void setSelectFolder(bool value);
    QUrl folder() const { return m_folder; }
    void setFolder(const QUrl &folder);
    QStringList nameFilters() const { return m_nameFilters; }
    // Only stored here: a model that is already open gets the new patterns at the next
    // setDialogType(), and only in Files mode.
    void setNameFilters(const QStringList &filters);
    QString selectedNameFilter() const { return m_selectedNameFilter; }
    void setSelectedNameFilter(const QString &filter);
    int selectedNameFilterIndex() const { return -1; }
    void setSelectedNameFilterIndex(int) {}
    QUrl fileUrl() const;
    QList<QUrl> fileUrls() const { return m_fileUrls; }
    GFileSystemModel *model() const { return m_model; }
    int dialogType() const { return m_dialogType; }
    void setDialogType(int type);

    // Where the removable drive is. The pendant: the folder given by PENDARA_MEDIA_ROOT, else
    // its USB mount folder "/mnt/udisk" (below PENDARA_SANDBOX when that is set). The PC:
    // "D:/" under Windows, else PENDARA_MEDIA_ROOT or the file system's root.
    QString rootPath() const { return m_rootPath; }
    // Does not move an open model, which takes the path in getRootIndex(); the poll tests the new
    // path from its next tick.
    void setRootPath(const QString &path);
    static QString defaultRootPath();

    // True also when the folder already exists. The path is cleaned before it is compared with the
    // root: under "/mnt/udisk", "a/../../x" becomes "/mnt/x" and is refused.
    Q_INVOKABLE bool createNewFolder(const QString &folderPath);
    Q_INVOKABLE bool isFileDir(const QModelIndex &index) const;
    Q_INVOKABLE QString fileType(const QModelIndex &index) const;
    // Cuts the last path section: "/mnt/udisk/a.pro" gives "/mnt/udisk".
    Q_INVOKABLE QString getFileFolderPathName(const QModelIndex &index) const;
    Q_INVOKABLE QModelIndex getRootIndex();

public Q_SLOTS:
    void open();
    // Does not emit finished(); open() and the poll do that after calling it, so their listeners
    // find the model already gone.
    void close();

Q_SIGNALS:
    void titleChanged();
    void fileModeChanged();
    void folderChanged();
    void nameFiltersChanged();
    void filterSelected();
    void modelChanged();
    void dialogTypeselected();
    void rootPathChanged();
    void sigRootPath();
    void finished(int ret);

private Q_SLOTS:
    void checkUSBFLashDirveSlot();

private:
    // An empty root path, or one that names a file, counts as no drive.
    bool driveAvailable() const;
    void applyFilter();
    void dropModel();

    QString m_title;
    bool m_selectExisting = false;
    bool m_selectMultiple = false;
    bool m_selectFolder = false;
    QUrl m_folder;
    QStringList m_nameFilters;
    QString m_selectedNameFilter;
    QList<QUrl> m_fileUrls;
    int m_dialogType = Files;
    QString m_rootPath;
    // Null between sessions. The dialog is its parent, and the QPointer clears itself if the model
    // is destroyed elsewhere.
    QPointer<GFileSystemModel> m_model;
    QTimer *m_driveWatch = nullptr;
};
