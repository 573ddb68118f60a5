#pragma once

#include <QString>

// The server user name and password. They live only in the encrypted store (each as the UTF-8
// bytes of its whole item) and in this one instance; they are never logged.
class UserCredentials {
public:
    static inline const QString USERNAME_ITEM = QStringLiteral("QSV_USERNAME");
    static inline const QString PASSWORD_ITEM = QStringLiteral("QSV_PASSWORD");

    // Null (absent) until read from the store or set.
    QString QsvUsername;
    QString QsvPassword;

    // The one instance, read from the store on first use. Throws std::runtime_error with the text
    // "EncryptedStorageNotSupported" when the encrypted store is not supported.
    static UserCredentials& Current();
    // Writes both values to their items; false (and logged) when either could not be written.
    // Throws like Current when the encrypted store is not supported.
    bool SaveToPersistence();

    // Drops the values held in memory; the next Current reads the store again. The developer
    // reset calls it after it has emptied the store.
    static void forget();

    UserCredentials(const UserCredentials&) = delete;
    UserCredentials& operator=(const UserCredentials&) = delete;

private:
    UserCredentials() = default;
    static UserCredentials& instance();
    static void requireSupportedStore();

    bool _read = false;
};
