#pragma once
// The temporaries that uploads of the file `name` leave in `folder` (the controller's side of
// a test's store): "." + name + ".<tag>.part", or name + ".<tag>.part" on servers that refuse
// names beginning with a dot.  Each upload draws its own tag.

#include <QDir>
#include <QFileInfo>
#include <QStringList>

inline QStringList uploadTemporaries(const QString& folder, const QString& name)
{
    return QDir(folder).entryList({"." + name + ".*.part", name + ".*.part"}, QDir::Files | QDir::Hidden,
                                  QDir::Name);
}

// The first of them that holds bytes, as a path; empty while there is none.
inline QString arrivingTemporary(const QString& folder, const QString& name)
{
    for (const QString& t : uploadTemporaries(folder, name))
        if (QFileInfo(folder + "/" + t).size() > 0)
            return folder + "/" + t;
    return QString();
}

// The local side of a download of `name` into `folder`: the client receives beside the local
// path under name + ".part-" + six characters.  True once one of them holds bytes.
inline bool downloadArriving(const QString& folder, const QString& name)
{
    for (const QFileInfo& f : QDir(folder).entryInfoList({name + ".part-*"}, QDir::Files | QDir::Hidden))
        if (f.size() > 0)
            return true;
    return false;
}
