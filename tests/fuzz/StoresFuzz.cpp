// The stores' readers on stored bytes of any shape: the object serialiser, the application store's
// file, the map store (its item and its values), the saved user, the settings and the stored
// credentials. Nothing may crash, and whatever a read built and did not hand out is freed (the
// leak checker fails the run otherwise).
#include "Preferences.h"
#include "StoredTypes.h"
#include "User.h"
#include "UserCredentials.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/storage/ObjectSerializer.h"
#include "util/PersistenceManagerFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

using platform::EncryptedLocalStore;
using platform::ObjectSerializer;

void setUp() {
    static int argc = 1;
    static char name[] = "StoresFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    platform::Storage::setPrivateDir(dir.path());
    EncryptedLocalStore::setKeychain(nullptr);
    StoredTypes::registerAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 5) {
        case 0:
            ObjectSerializer::dispose(ObjectSerializer::readObject(bytes));
            break;
        case 1: {
            // The application store's file as an earlier run may have left it.
            QFile file(platform::Storage::resolve(QStringLiteral("app-storage:/Fuzz.dat")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
            file.write(QByteArray("DVAS\x01", 5) + bytes);
            file.close();
            platform::ApplicationStore store(QStringLiteral("Fuzz.dat"));
            for (const char* key : {"CurrentUser", "USER_PREFS", ""}) ObjectSerializer::dispose(store.getProperty(QString::fromLatin1(key)));
            break;
        }
        case 2: {
            // The "SavedUser" item: the whole map, then a value of it.
            EncryptedLocalStore::dropCaches();
            if (!EncryptedLocalStore::setItem(QStringLiteral("SavedUser"), bytes)) return 0;
            delete User::getSavedUser();
            EncryptedLocalStore::setItem(QStringLiteral("SavedUser"),
                                         ObjectSerializer::writeObject(QVariantMap{{QStringLiteral("CurrentUser"), bytes}}));
            EncryptedLocalStore::dropCaches();
            delete User::getSavedUser();
            break;
        }
        case 3: {
            Preferences::resetForRestart();
            EncryptedLocalStore::dropCaches();
            EncryptedLocalStore::setItem(QStringLiteral("Preferences"),
                                         ObjectSerializer::writeObject(QVariantMap{{QStringLiteral("USER_PREFS"), bytes}}));
            Preferences::GetCurrentPreferences(QStringLiteral("fuzz"));
            Preferences::resetForRestart();
            break;
        }
        default: {
            UserCredentials::forget();
            EncryptedLocalStore::dropCaches();
            EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), bytes);
            const QString name = UserCredentials::Current().QsvUsername;
            // Bytes that are not whole UTF-8 text read as absent; text reads back as its bytes.
            if (!name.isNull() && name.toUtf8() != bytes) __builtin_trap();
            UserCredentials::forget();
            break;
        }
    }
    return 0;
}
