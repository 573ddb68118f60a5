#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Where the encrypted store looks for its key before it settles for a key file. The system's
// keychain is one; tests put a scripted one in its place.
class Keychain {
public:
    enum class Answer {
        Found,     // the entry exists and was read
        NotFound,  // a keychain service answered: there is no such entry
        NoService  // nothing answered in time, or the service refused
    };

    virtual ~Keychain() = default;
    virtual Answer read(const QString& name, QByteArray* data) = 0;
    // True when the service has stored the entry.
    virtual bool write(const QString& name, const QByteArray& data) = 0;
};

} // namespace platform
