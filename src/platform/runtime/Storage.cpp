#include "platform/runtime/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace platform {

namespace {
QString& privateRoot() {
    static QString dir;
    return dir;
}
QString& installRoot() {
    static QString dir;
    return dir;
}

// Makes the folder and each missing folder above it owner-only (0700) whatever the umask, and
// tightens the folder itself when an older build left it open to others: its listing names the
// stored files, and it guards the push socket on systems that ignore a socket file's own mode.
void makeOwnerOnly(const QString& dir) {
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    QStringList missing;
    for (QString at = clean; !at.isEmpty() && !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (at == QFileInfo(at).path()) break;
    }
    for (const QString& level : missing) {
        const QByteArray name = QFile::encodeName(level);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return;
        ::chmod(name.constData(), 0700);  // mkdir's mode is narrowed by the umask, never widened
    }
    const QByteArray name = QFile::encodeName(clean);
    struct stat info {};
    if (::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 0077) != 0)
        ::chmod(name.constData(), info.st_mode & 0700);
}

QString underRoot(const QString& root, const QString& rest) {
    const QString cleanRoot = QDir::cleanPath(root);
    const QString joined = QDir::cleanPath(cleanRoot + QLatin1Char('/') + rest);
    if (joined != cleanRoot && !joined.startsWith(cleanRoot + QLatin1Char('/'))) return {};
    return joined;
}
} // namespace

QString Storage::privateDir() {
    QString& dir = privateRoot();
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.dorvia-mobile");
    }
    // Once per folder and process: at start, or when a folder of its own is set.
    static std::mutex guard;
    static QSet<QString> made;
    const std::lock_guard<std::mutex> lock(guard);
    if (!made.contains(dir) || !QFileInfo::exists(dir)) {
        makeOwnerOnly(dir);
        made.insert(dir);
    }
    return dir;
}

void Storage::setPrivateDir(const QString& dir) { privateRoot() = dir; }

QString Storage::installDir() {
    QString& dir = installRoot();
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    return dir;
}

void Storage::setInstallDir(const QString& dir) { installRoot() = dir; }

QString Storage::resolve(const QString& url) {
    static const QString storagePrefix = QStringLiteral("app-storage:/");
    static const QString appPrefix = QStringLiteral("app:/");
    if (url.startsWith(storagePrefix)) return underRoot(privateDir(), url.mid(storagePrefix.size()));
    if (url.startsWith(appPrefix)) return underRoot(installDir(), url.mid(appPrefix.size()));
    return url;
}

} // namespace platform
