#pragma once

#include <QMap>
#include <QString>

namespace platform::net {

// What one request of an HttpService carried: its id (unique in the process), where it went,
// the method sent and the header map as it stood when it left.
struct HttpMessage {
    QString messageId;
    QString url;
    QString method;
    QMap<QString, QString> headers;
};

} // namespace platform::net
