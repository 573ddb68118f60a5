#pragma once

#include "platform/storage/Keychain.h"

namespace platform {

// The platform keychain through QtKeychain (Keychain on iOS, Keystore on Android, Secret Service
// on Linux). Its jobs are asynchronous; the encrypted store asks once, at its first use during
// start-up, so each call waits for the answer in a local event loop bounded by timeoutMs.
class SystemKeychain : public Keychain {
public:
    SystemKeychain(QString service, int timeoutMs);

    Answer read(const QString& name, QByteArray* data) override;
    bool write(const QString& name, const QByteArray& data) override;

private:
    QString _service;
    int _timeoutMs;
};

} // namespace platform
