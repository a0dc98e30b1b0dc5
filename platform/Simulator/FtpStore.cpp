#include "FtpStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <mutex>

namespace sim {
namespace ftp {

namespace {
std::mutex g_mutex;
std::string g_root;
}

std::string storeRoot()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_root.empty()) {
        const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
        const QString base = sandbox.isEmpty() ? QDir::currentPath() : QFile::decodeName(sandbox);
        g_root = QDir(base).filePath(QStringLiteral("controller-ftp")).toStdString();
    }
    // The controller keeps the technology parameter files in "TecParameter/".
    QDir().mkpath(QString::fromStdString(g_root) + QStringLiteral("/TecParameter"));
    return g_root;
}

void setStoreRoot(const std::string& root)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_root = root;
}

} // namespace ftp
} // namespace sim
