#pragma once

#include "quorbelglobal.h"

#include <QtWidgets/QFileSystemModel>

// Qt's file-system model with the texts the file dialog shows: size, permissions,
// modification time, and the item's URL.
class QUORBEL_EXPORT GFileSystemModel : public QFileSystemModel
{
    Q_OBJECT

public:
    enum Roles {
        SizeRole = Qt::UserRole + 4,
        DisplayableFilePermissionsRole = Qt::UserRole + 5,
        LastModifiedRole = Qt::UserRole + 6,
        UrlStringRole = Qt::UserRole + 7
    };
    Q_ENUM(Roles)

    explicit GFileSystemModel(QObject *parent = nullptr);
    ~GFileSystemModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString sizeText(qint64 bytes);
    static QString permissionText(const QFileInfo &info);
};
