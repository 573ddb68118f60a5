#include "platform/runtime/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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
    QDir().mkpath(dir);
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
