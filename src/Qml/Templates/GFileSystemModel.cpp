/*
 * Supplies the dialog's extra item roles as ready-made text and leaves other roles, and invalid
 * indexes, to Qt's model. data() looks the item up through the base class and formats size and
 * permissions with two static helpers that need no model.
 */
#include "GFileSystemModel.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileIconProvider>

namespace {

// Qt's icon provider asks the widget style, which exists only under a QApplication; under
// a QGuiApplication the model would crash gathering icons.  The dialog shows no icons.
class NoIconProvider : public QFileIconProvider
{
public:
    QIcon icon(IconType) const override { return QIcon(); }
    QIcon icon(const QFileInfo &) const override { return QIcon(); }
};

} // namespace

GFileSystemModel::GFileSystemModel(QObject *parent) : QFileSystemModel(parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Static because the model keeps just a pointer to it, so it must live as long as the
        // models that use it.
        static NoIconProvider provider;
        setIconProvider(&provider);
    }
}

GFileSystemModel::~GFileSystemModel() = default;

QString GFileSystemModel::sizeText(qint64 bytes)
{
    // Each unit starts above ten of itself and the division drops the remainder: 10240 stays
    // "10240", 10241 gives "10K", 10485760 gives "10240K" and 10485761 gives "10M".
    if (bytes > 10485760)
        return QString::number(bytes / 1048576) + QLatin1Char('M');
    if (bytes > 10240)
        return QString::number(bytes / 1024) + QLatin1Char('K');
    return QString::number(bytes);
}

QString GFileSystemModel::permissionText(const QFileInfo &info)
{
    QString text = QStringLiteral("----------");
    // The link test comes first because isDir() follows links: a link to a folder shows "l", not
    // "d".
    if (info.isSymLink())
        text[0] = QLatin1Char('l');
    else if (info.isDir())
        text[0] = QLatin1Char('d');
    const QFile::Permissions p = info.permissions();
    const QFile::Permission bits[9] = {
        QFile::ReadUser,  QFile::WriteUser,  QFile::ExeUser,
        QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
        QFile::ReadOther, QFile::WriteOther, QFile::ExeOther,
    };
    const char letters[3] = {'r', 'w', 'x'};
    for (int i = 0; i < 9; ++i) {
        // Position 0 holds the kind, so bit i lands at i + 1. For i = 5, ExeGroup, the letter is
        // letters[2], "x", at position 6.
        if (p & bits[i])
            text[i + 1] = QLatin1Char(letters[i % 3]);
    }
    return text;
}

QVariant GFileSystemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QFileSystemModel::data(index, role);
    switch (role) {
    case SizeRole: {
        const QFileInfo info = fileInfo(index);
        // Folders get an empty string instead of a number.
        return info.isFile() ? sizeText(info.size()) : QString();
    }
    case DisplayableFilePermissionsRole:
        return permissionText(fileInfo(index));
    case LastModifiedRole:
        return QLocale::system().toString(lastModified(index), QLocale::ShortFormat);
    case UrlStringRole:
        return QUrl::fromLocalFile(filePath(index)).toString();
    default:
        return QFileSystemModel::data(index, role);
    }
}

QHash<int, QByteArray> GFileSystemModel::roleNames() const
{
    // Starting from the base names keeps Qt's own roles reachable from QML beside the added ones.
    QHash<int, QByteArray> names = QFileSystemModel::roleNames();
    names.insert(SizeRole, QByteArrayLiteral("size"));
    names.insert(DisplayableFilePermissionsRole, QByteArrayLiteral("displayableFilePermissions"));
    names.insert(LastModifiedRole, QByteArrayLiteral("lastModified"));
    return names;
}
