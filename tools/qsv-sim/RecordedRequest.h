#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace qsvsim {

// One request as the simulated server received it.
struct RecordedRequest {
    QString method;  // as it came on the wire
    QString verb;    // after "X-HTTP-Method-Override"
    QString path;    // without the leading "/", as sent (percent-encoded)
    QString target;  // path plus "?" and the query as sent: the relative address of the client
    QList<QPair<QString, QString>> query;  // decoded
    // Only these headers are kept: Authorization, SessionID, UserID, Culture, Content-Type,
    // X-HTTP-Method-Override. A header that was not sent is absent.
    QMap<QString, QString> headers;
    QByteArray body;

    bool hasHeader(const QString& name) const { return headers.contains(name); }
    QString header(const QString& name) const { return headers.value(name); }
    QString queryValue(const QString& key) const;
    bool hasQueryKey(const QString& key) const;
};

} // namespace qsvsim
