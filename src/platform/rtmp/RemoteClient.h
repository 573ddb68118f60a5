#pragma once

#include <QString>
#include <QVariantList>

namespace platform::rtmp {

// The object whose methods the peer calls on a connection (or, for data messages, on a stream).
// invoke throws when it has no such method or the arguments do not fit; the connection logs it
// and raises an AsyncErrorEvent.
class RemoteClient {
public:
    virtual ~RemoteClient() = default;
    virtual void invoke(const QString& method, const QVariantList& args) = 0;
};

} // namespace platform::rtmp
