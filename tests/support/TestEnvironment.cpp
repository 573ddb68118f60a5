/*
 * Gives tests a clean process-wide state: the listener's start hook points storage at two new
 * temporary folders and resets clock, scale, caches, preferences and credentials, and its end hook
 * takes things down before removing the folders. The free functions prepare a stored sign-in and
 * read the source tree.
 */
#include "support/TestEnvironment.h"

#include "Preferences.h"
#include "Softphone.h"
#include "UserCredentials.h"
#include "platform/runtime/Clock.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/runtime/Storage.h"
#include "platform/ui/DesignMetrics.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace support {

namespace {
// Held outside the listener because privateDir() is static and has no instance to ask.
QString g_privateDir;
}

void PerTestEnvironment::OnTestStart(const ::testing::TestInfo&) {
    _storage = std::make_unique<QTemporaryDir>();
    _install = std::make_unique<QTemporaryDir>();
    g_privateDir = _storage->path();
    platform::Storage::setPrivateDir(_storage->path());
    platform::Storage::setInstallDir(_install->path());
    platform::DesignMetrics::setScale(1.0);
    platform::Clock::useVirtual();
    // Never the developer's real keyring, and nothing cached from the previous test's storage.
    platform::EncryptedLocalStore::setKeychain(nullptr);
    platform::EncryptedLocalStore::dropCaches();
    Preferences::resetForRestart();
    UserCredentials::forget();
}

void PerTestEnvironment::OnTestEnd(const ::testing::TestInfo&) {
    // A facade made by one test (the start-up makes one) is not the next test's.
    Softphone::resetInstance();
    platform::Clock::useReal();
    // Objects given to deleteLater() are destroyed here, while the temporary folders still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _storage.reset();
    _install.reset();
}

QString PerTestEnvironment::privateDir() { return g_privateDir; }

void rememberSignedIn() {
    platform::ApplicationStore store;
    // An ID already stored is kept, so repeated calls do not overwrite it.
    if (store.hasProperty(QStringLiteral("UserID"))) return;
    store.setProperty(QStringLiteral("UserID"), QVariant());
    store.save();
}

QString sourceDir() {
    // An empty variable counts as unset and gives the compiled-in folder.
    const QByteArray dir = qgetenv("DORVIA_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(DORVIA_SOURCE_DIR_FALLBACK) : QString::fromLocal8Bit(dir);
}

QString projectVersion() {
    QFile file(sourceDir() + QStringLiteral("/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    // "project(x VERSION 1.2.3 LANGUAGES CXX)" gives "1.2.3"; without a match the result is an
    // empty string.
    static const QRegularExpression declared(QStringLiteral("project\\([^)]*\\bVERSION\\s+([0-9][0-9.]*)"));
    return declared.match(QString::fromUtf8(file.readAll())).captured(1);
}

} // namespace support
