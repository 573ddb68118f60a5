/*
 * Keeps named byte items in one file, encrypted and authenticated with a key from the system
 * keychain or, failing that, from a private key file. Reads and changes both open and decrypt the
 * whole file through openStore(); changes go through modify(), which edits the item map and has
 * writeStore() seal it again. The header names the source of the key, so an existing store is
 * reopened with the key that sealed it. Keys are cached process-wide in StoreState, items are not.
 * The cryptography library must be initialised before any key is made or used.
 */
#include "platform/storage/EncryptedLocalStore.h"

#include "platform/logging/Log.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/SystemKeychain.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <cstring>
#include <sodium.h>

namespace platform {

namespace {

// Not a string literal, so there is no closing zero and sizeof gives exactly 4.
constexpr char kMagic[] = {'D', 'V', 'E', 'S'};
constexpr char kVersion = 0x01;
constexpr char kSourceKeychain = 'K';
constexpr char kSourceKeyFile = 'F';
// Four magic bytes, the version at offset 4 and the key source at offset 5. The nonce follows,
// then the ciphertext with its tag.
constexpr qsizetype kHeaderSize = 6;
constexpr qsizetype kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr qsizetype kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int kKeychainTimeoutMs = 2000;

const QString kKeychainEntry = QStringLiteral("EncryptedLocalStore");

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("EncryptedLocalStore")); }

bool sodiumReady() {
    // sodium_init() returns 0 the first time, 1 when already initialised and a negative number on
    // failure. The answer is kept for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// What is known about one source of the key in this process.
struct KeySlot {
    // Absent means the source can be asked but holds no usable key, so one may be created.
    // Unavailable means it cannot serve, and no key is created there until the slot is forgotten.
    enum class State { Unknown, Have, Absent, Unavailable } state = State::Unknown;
    QByteArray key;

    void forget() {
        if (!key.isEmpty()) sodium_memzero(key.data(), static_cast<size_t>(key.size()));
        key.clear();
        state = State::Unknown;
    }
};

struct StoreState {
    // Tells "not chosen yet" from a null keychain set on purpose, which means working without one.
    bool keychainChosen = false;
    std::shared_ptr<Keychain> keychain;
    KeySlot chainKey;
    KeySlot fileKey;
    bool keyFileNoticeLogged = false;
    EncryptedLocalStore::CommitHook commitHook;
};

StoreState& state() {
    static StoreState s;
    return s;
}

// Creates the system keychain on first need. The application name is read at that moment and not
// again, so it must be set before the store is first used.
Keychain* keychain() {
    StoreState& s = state();
    if (!s.keychainChosen) {
        QString service = QCoreApplication::applicationName();
        if (service.isEmpty()) service = QStringLiteral("dorvia-mobile");
        s.keychain = std::make_shared<SystemKeychain>(service, kKeychainTimeoutMs);
        s.keychainChosen = true;
    }
    return s.keychain.get();
}

QByteArray newKey() {
    // The buffer may start uninitialised because the key generator fills all of it.
    QByteArray key(kKeySize, Qt::Uninitialized);
    crypto_aead_xchacha20poly1305_ietf_keygen(reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

// The keychain's key; with create, one is made and stored when the keychain has none.
QByteArray keychainKey(bool create) {
    KeySlot& slot = state().chainKey;
    Keychain* chain = keychain();
    // The slot stays Unknown here, which is why openStore() tests for a null keychain separately.
    if (!chain) return {};
    // The keychain is asked once; later calls use the remembered answer until the slot is
    // forgotten.
    if (slot.state == KeySlot::State::Unknown) {
        QByteArray found;
        switch (chain->read(kKeychainEntry, &found)) {
            case Keychain::Answer::Found:
                if (found.size() == kKeySize) {
                    slot.key = found;
                    slot.state = KeySlot::State::Have;
                } else {
                    log().error(QStringLiteral("EncryptedLocalStore: the keychain entry is not a key (%1 bytes)").arg(found.size()));
                    // An entry of the wrong length counts as no key, so a call with create
                    // overwrites it.
                    slot.state = KeySlot::State::Absent;
                }
                break;
            case Keychain::Answer::NotFound: slot.state = KeySlot::State::Absent; break;
            case Keychain::Answer::NoService: slot.state = KeySlot::State::Unavailable; break;
        }
        // If slot.key shares these bytes, data() detaches found first, so the cached key stays
        // intact.
        if (!found.isEmpty()) sodium_memzero(found.data(), static_cast<size_t>(found.size()));
    }
    if (slot.state == KeySlot::State::Absent && create) {
        QByteArray key = newKey();
        // The key is cached after the keychain has accepted it, so no store gets sealed with a key
        // that was not kept.
        if (chain->write(kKeychainEntry, key)) {
            slot.key = key;
            slot.state = KeySlot::State::Have;
        } else {
            // A keychain that answers reads but will not store is no place for the key.
            slot.state = KeySlot::State::Unavailable;
        }
        sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    }
    return slot.state == KeySlot::State::Have ? slot.key : QByteArray();
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The key file's key; with create, one is made and written (mode 0600) when there is none.
QByteArray fileKey(bool create) {
    KeySlot& slot = state().fileKey;
    const QString path = EncryptedLocalStore::keyFilePath();
    // Unlike the keychain, an absent key file is looked for again on each call, so one that
    // appears later is picked up.
    if (slot.state == KeySlot::State::Unknown || slot.state == KeySlot::State::Absent) {
        QFile file(path);
        if (file.exists()) {
            // Qt also reports the current user's own access, so those two flags are allowed. Mode
            // 0600 passes; 0644 has group and other read bits outside the mask and is narrowed.
            if (file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) {
                file.setPermissions(kOwnerOnly);
                log().info(QStringLiteral("EncryptedLocalStore: the key file was readable by others; narrowed to its owner"));
            }
            if (file.open(QIODevice::ReadOnly)) {
                QByteArray key = file.readAll();
                if (key.size() == kKeySize) {
                    slot.key = key;
                    slot.state = KeySlot::State::Have;
                } else {
                    log().error(QStringLiteral("EncryptedLocalStore: the key file is damaged (%1 bytes)").arg(key.size()));
                    // A key file of the wrong length counts as absent, and a call with create
                    // replaces it.
                    slot.state = KeySlot::State::Absent;
                }
                if (!key.isEmpty()) sodium_memzero(key.data(), static_cast<size_t>(key.size()));
            } else {
                log().error(QStringLiteral("EncryptedLocalStore: cannot read the key file: %1").arg(file.errorString()));
                slot.state = KeySlot::State::Unavailable;
            }
        } else {
            slot.state = KeySlot::State::Absent;
        }
    }
    if (slot.state == KeySlot::State::Absent && create) {
        QByteArray key = newKey();
        QSaveFile out(path);
        bool ok = out.open(QIODevice::WriteOnly);
        // Narrow the temporary file before the key goes in, so it is never readable by others.
        ok = ok && out.setPermissions(kOwnerOnly);
        ok = ok && out.write(key) == key.size();
        // The key counts as held after the rename has succeeded; any earlier failure leaves the
        // slot Unavailable.
        ok = ok && out.commit();
        if (ok) {
            slot.key = key;
            slot.state = KeySlot::State::Have;
        } else {
            log().error(QStringLiteral("EncryptedLocalStore: cannot write the key file: %1").arg(out.errorString()));
            out.cancelWriting();
            slot.state = KeySlot::State::Unavailable;
        }
        sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    }
    return slot.state == KeySlot::State::Have ? slot.key : QByteArray();
}

// The source ends up in the file header, so it must be the one the key came from. An empty key
// means there is no sealer.
struct Sealer {
    char source = 0;
    QByteArray key;
};

// The key new content is sealed with when no readable store decides it.
Sealer preferredSealer() {
    // The keychain comes first and may create its key here; the key file is turned to when that
    // yields nothing.
    if (QByteArray key = keychainKey(true); !key.isEmpty()) return {kSourceKeychain, key};
    QByteArray key = fileKey(true);
    if (key.isEmpty()) return {};
    StoreState& s = state();
    if (!s.keyFileNoticeLogged) {
        s.keyFileNoticeLogged = true;
        log().info(QStringLiteral("EncryptedLocalStore: no keychain service answered; the store key is kept in a private key file"));
    }
    return {kSourceKeyFile, key};
}

// Does not create a key, since a new one could not open content that is already sealed.
QByteArray keyFor(char source) {
    if (source == kSourceKeychain) return keychainKey(false);
    if (source == kSourceKeyFile) return fileKey(false);
    return {};
}

// Carries the sealer along with the items so that a rewrite uses the same key. The reason
// completes a log sentence that begins with "the store".
struct Opened {
    enum class State { Missing, Ok, Damaged, KeyUnavailable } state = State::Missing;
    Sealer sealer;
    QMap<QString, QByteArray> items;
    QString reason;
};

Opened damaged(const QString& reason) {
    Opened o;
    o.state = Opened::State::Damaged;
    o.reason = reason;
    return o;
}

QMap<QString, QByteArray> decodeItems(const QByteArray& plain, bool* ok) {
    QMap<QString, QByteArray> items;
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(plain, &error);
    *ok = error.error == QCborError::NoError && root.isMap();
    if (!*ok) return {};
    const QCborMap map = root.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // One entry of the wrong type rejects the whole map, so callers do not get a partial set
        // of items.
        if (!it.key().isString() || !it.value().isByteArray()) {
            *ok = false;
            return {};
        }
        items.insert(it.key().toString(), it.value().toByteArray());
    }
    return items;
}

// Checks run from cheap to costly: length, magic, version and key source come before a key is
// looked up or anything is decrypted.
Opened openStore() {
    QFile file(EncryptedLocalStore::storePath());
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) return damaged(QStringLiteral("cannot be opened: ") + file.errorString());
    const QByteArray raw = file.readAll();
    // The minimum is 6 + 24 + 16 = 46 bytes. It also keeps the fixed offsets below in range and
    // the plaintext size from going negative.
    if (raw.size() < kHeaderSize + kNonceSize + kTagSize) return damaged(QStringLiteral("is cut short (%1 bytes)").arg(raw.size()));
    if (!raw.startsWith(QByteArray::fromRawData(kMagic, sizeof kMagic)) || raw.at(4) != kVersion)
        return damaged(QStringLiteral("is not a store file of this version"));
    const char source = raw.at(5);
    if (source != kSourceKeychain && source != kSourceKeyFile) return damaged(QStringLiteral("names an unknown key source"));

    Opened o;
    o.sealer.source = source;
    o.sealer.key = keyFor(source);
    if (o.sealer.key.isEmpty()) {
        // An unavailable key may come back, so modify() keeps such a store. A key its source no
        // longer has makes the content unrecoverable, and the store counts as damaged.
        const KeySlot& slot = source == kSourceKeychain ? state().chainKey : state().fileKey;
        if (slot.state == KeySlot::State::Unavailable || (source == kSourceKeychain && !keychain())) {
            o.state = Opened::State::KeyUnavailable;
            o.reason = source == kSourceKeychain ? QStringLiteral("was sealed with the keychain's key, which cannot be had now")
                                                 : QStringLiteral("was sealed with the key file, which cannot be read now");
            return o;
        }
        return damaged(QStringLiteral("was sealed with a key that no longer exists"));
    }

    // For a file of 146 bytes the ciphertext with tag takes 146 - 6 - 24 = 116, which leaves 100
    // bytes of plaintext.
    const qsizetype cipherSize = raw.size() - kHeaderSize - kNonceSize;
    QByteArray plain(cipherSize - kTagSize, Qt::Uninitialized);
    unsigned long long plainSize = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
    // The six header bytes are authenticated as additional data, so a changed version or source
    // byte fails here just like changed ciphertext. The nonce is read from offset 6, the
    // ciphertext from offset 30.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &plainSize, nullptr, bytes + kHeaderSize + kNonceSize,
            static_cast<unsigned long long>(cipherSize), bytes, kHeaderSize, bytes + kHeaderSize,
            reinterpret_cast<const unsigned char*>(o.sealer.key.constData())) != 0) {
        return damaged(QStringLiteral("fails its integrity check (altered or cut short)"));
    }
    plain.truncate(static_cast<qsizetype>(plainSize));
    bool ok = false;
    o.items = decodeItems(plain, &ok);
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    if (!ok) return damaged(QStringLiteral("holds no item map"));
    o.state = Opened::State::Ok;
    return o;
}

bool writeStore(const Sealer& sealer, const QMap<QString, QByteArray>& items) {
    QCborMap map;
    for (auto it = items.begin(); it != items.end(); ++it) map.insert(it.key(), it.value());
    QByteArray plain = map.toCborValue().toCbor();

    // An empty map is one byte of CBOR, so the smallest store written is 6 + 24 + 1 + 16 = 47
    // bytes.
    QByteArray out(kHeaderSize + kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    memcpy(bytes, kMagic, sizeof kMagic);
    // The header must be complete before encryption, because the tag covers it.
    out[4] = kVersion;
    out[5] = sealer.source;
    // The key is used again for each rewrite, so each needs a fresh nonce; repeating one under the
    // same key would break the encryption. At 24 bytes, random choice makes a repeat negligible.
    randombytes_buf(bytes + kHeaderSize, kNonceSize);
    unsigned long long cipherSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        bytes + kHeaderSize + kNonceSize, &cipherSize, reinterpret_cast<const unsigned char*>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), bytes, kHeaderSize, nullptr, bytes + kHeaderSize,
        reinterpret_cast<const unsigned char*>(sealer.key.constData()));
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));

    QSaveFile file(EncryptedLocalStore::storePath());
    bool ok = file.open(QIODevice::WriteOnly);
    // Narrowed before the content goes in, and carried over to the final file.
    ok = ok && file.setPermissions(kOwnerOnly);
    ok = ok && file.write(out) == out.size();
    if (!ok) {
        log().error(QStringLiteral("EncryptedLocalStore: cannot write the store: %1").arg(file.errorString()));
        file.cancelWriting();
        return false;
    }
    // Runs with the temporary file fully written but not yet in place. Returning false drops it,
    // and the previous store remains.
    if (const auto& hook = state().commitHook; hook && !hook(file)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        log().error(QStringLiteral("EncryptedLocalStore: cannot replace the store: %1").arg(file.errorString()));
        return false;
    }
    return true;
}

// Reads, changes and rewrites the whole store.
bool modify(const char* operation, const QString& name, const std::function<bool(QMap<QString, QByteArray>&)>& change) {
    // Tested before anything else, since opening a store may already decrypt.
    if (!sodiumReady()) {
        log().error(QStringLiteral("EncryptedLocalStore.%1: no cryptography available").arg(QLatin1String(operation)));
        return false;
    }
    // A missing store comes back with no items and no sealer, so the first write takes the same
    // path as a later one.
    Opened o = openStore();
    switch (o.state) {
        case Opened::State::KeyUnavailable:
            log().error(QStringLiteral("EncryptedLocalStore.%1: %2 not written: the store %3; it is kept as it is")
                            .arg(QLatin1String(operation), name, o.reason));
            return false;
        case Opened::State::Damaged:
            log().error(QStringLiteral("EncryptedLocalStore.%1: the store %2; its content is replaced")
                            .arg(QLatin1String(operation), o.reason));
            o.items.clear();
            // Clearing the sealer makes the key be chosen afresh below.
            o.sealer = {};
            break;
        case Opened::State::Missing:
        case Opened::State::Ok: break;
    }
    if (!change(o.items)) return true;  // nothing to change: leave the file alone
    // A store that opened keeps its key: one sealed with the key file stays with it even if a
    // keychain answers later.
    if (o.sealer.key.isEmpty()) o.sealer = preferredSealer();
    if (o.sealer.key.isEmpty()) {
        log().error(QStringLiteral("EncryptedLocalStore.%1: %2 not written: no key can be had").arg(QLatin1String(operation), name));
        return false;
    }
    return writeStore(o.sealer, o.items);
}

} // namespace

QString EncryptedLocalStore::storePath() { return QDir(Storage::privateDir()).filePath(QStringLiteral("EncryptedLocalStore.dat")); }
QString EncryptedLocalStore::keyFilePath() { return QDir(Storage::privateDir()).filePath(QStringLiteral("EncryptedLocalStore.key")); }

bool EncryptedLocalStore::isSupported() {
    if (!sodiumReady()) return false;
    // Existing keys are looked for first, without creating any, so a key file already present is
    // enough.
    if (!keychainKey(false).isEmpty() || !fileKey(false).isEmpty()) return true;
    // Asking can have a lasting effect: this may create a key and store it in the keychain or the
    // key file.
    return !preferredSealer().key.isEmpty();
}

// The store is read and decrypted on each call. Several outcomes return an empty array, so a
// caller that must tell an absent item from an unreadable store passes status, which may be null.
QByteArray EncryptedLocalStore::getItem(const QString& name, ReadStatus* status) {
    auto report = [status](ReadStatus s) {
        if (status) *status = s;
    };
    if (!sodiumReady()) {
        report(ReadStatus::Unsupported);
        return {};
    }
    const Opened o = openStore();
    switch (o.state) {
        case Opened::State::Missing: report(ReadStatus::Absent); return {};
        case Opened::State::Damaged:
        case Opened::State::KeyUnavailable:
            log().error(QStringLiteral("EncryptedLocalStore.getItem: %1 not read: the store %2").arg(name, o.reason));
            report(ReadStatus::Unreadable);
            return {};
        case Opened::State::Ok: break;
    }
    const auto it = o.items.constFind(name);
    if (it == o.items.constEnd()) {
        report(ReadStatus::Absent);
        return {};
    }
    report(ReadStatus::Found);
    // An empty item is still an item: hand back an empty, not a null, array.
    return it->isNull() ? QByteArray("") : *it;
}

bool EncryptedLocalStore::setItem(const QString& name, const QByteArray& data) {
    // An item of the same name is replaced.
    return modify("setItem", name, [&](QMap<QString, QByteArray>& items) {
        items.insert(name, data);
        return true;
    });
}

bool EncryptedLocalStore::removeItem(const QString& name) {
    // With no file there is nothing to remove, and success needs neither a key nor the
    // cryptography library.
    if (!QFile::exists(storePath())) return true;
    // Removing a name that is not held gives a count of 0, so modify() reports success without
    // rewriting the file.
    return modify("removeItem", name, [&](QMap<QString, QByteArray>& items) { return items.remove(name) > 0; });
}

// Deletes the file without opening it, so it also works on a damaged store. The keys stay, and the
// next setItem() can seal a new store with them.
bool EncryptedLocalStore::reset() {
    QFile file(storePath());
    if (!file.exists()) return true;
    if (!file.remove()) {
        log().error(QStringLiteral("EncryptedLocalStore.reset: cannot remove the store: %1").arg(file.errorString()));
        return false;
    }
    return true;
}

void EncryptedLocalStore::setKeychain(std::shared_ptr<Keychain> chain) {
    StoreState& s = state();
    s.keychain = std::move(chain);
    // Set even for a null chain, so that keychain() does not put the system one in its place.
    s.keychainChosen = true;
    // The cached key and answer belong to the previous keychain.
    s.chainKey.forget();
}

// The next use asks both key sources again, including one that had been marked Unavailable. The
// chosen keychain and the commit hook stay.
void EncryptedLocalStore::dropCaches() {
    StoreState& s = state();
    s.chainKey.forget();
    s.fileKey.forget();
    s.keyFileNoticeLogged = false;
}

void EncryptedLocalStore::setCommitHook(CommitHook hook) { state().commitHook = std::move(hook); }

} // namespace platform
