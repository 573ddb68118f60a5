#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QSaveFile;

namespace platform {

class Keychain;

// The per-application encrypted item store: named byte items kept together in one file of the
// private storage, sealed with XChaCha20-Poly1305 under a fresh nonce on every write and replaced
// atomically, so a crash mid-write leaves the previous content whole.
//
// The 32-byte key lives in the system keychain when one answers, otherwise in a key file (mode
// 0600) beside the store. The file records which of the two sealed it, so a keychain that is slow
// to answer one morning does not get the store thrown away: while the sealing key cannot be had,
// reads report Unreadable and writes are refused.
//
// Byte layout of the store file (EncryptedLocalStore.dat):
//   "DVES" | version 0x01 | key source ('K' keychain, 'F' key file)   (6 bytes, authenticated)
//   nonce (24 bytes)
//   ciphertext + 16-byte tag of a CBOR map { item name (text) : item bytes (byte string) }
// Key file (EncryptedLocalStore.key): the 32 raw key bytes. Keychain entry: service = the
// application name, key "EncryptedLocalStore", the 32 raw key bytes.
class EncryptedLocalStore {
public:
    enum class ReadStatus {
        Found,       // the item exists; its bytes are returned
        Absent,      // no such item (or no store yet)
        Unreadable,  // the store exists but is damaged, cut short, or its key cannot be had now
        Unsupported  // no key can be had at all
    };

    // False only when neither the keychain nor a key file can give a key.
    static bool isSupported();
    // The item's bytes, or a null array when status is anything but Found.
    static QByteArray getItem(const QString& name, ReadStatus* status = nullptr);
    // True once the whole store, with this item, is on disk.
    static bool setItem(const QString& name, const QByteArray& data);
    static bool removeItem(const QString& name);
    // Removes every item.
    static bool reset();

    static QString storePath();
    static QString keyFilePath();

    // The keychain to ask; null keeps the key in the key file only (tests, and hosts without
    // a keychain). Until set, the system keychain is used, waiting at most 2000 ms for it.
    static void setKeychain(std::shared_ptr<Keychain> keychain);
    // Forgets the keys and what was learnt about the keychain, as a new process would.
    static void dropCaches();
    // Called once the new content sits in the temporary file, just before it replaces the store.
    // Returning false abandons the write there, as a crash at that moment would. Tests only.
    using CommitHook = std::function<bool(QSaveFile& file)>;
    static void setCommitHook(CommitHook hook);
};

} // namespace platform
