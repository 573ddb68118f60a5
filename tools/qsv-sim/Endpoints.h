#pragma once

#include <QString>
#include <QStringList>

namespace qsvsim {

// The server's resources by the name of the client operation that calls each, so that a fault
// can be switched on for "GetUser" or "SendChatMessage" without knowing the addresses.
class Endpoints {
public:
    struct Match {
        QString name;      // empty when no resource of the server has this verb and path
        QStringList args;  // the variable path segments, percent-decoded, in order
    };

    // verb is the verb after the method override; path has no leading "/" and no query.
    static Match identify(const QString& verb, const QString& path);
    static const QStringList& names();
};

} // namespace qsvsim
