#pragma once

#include <QJsonArray>
#include <QString>

namespace qsvsim {

// Who may register a softphone with the media gateway. The gateway only hears a session id and an
// extension from its peer; the server knows which sessions it opened and for whom, and lets a
// softphone in only as one of that user's own softphone endpoints.
class SoftphoneRegistrar {
public:
    virtual ~SoftphoneRegistrar() = default;
    // True when sessionId is a session this server opened and extension is one of the softphone
    // endpoints of the user it was opened for.
    virtual bool mayRegister(const QString& sessionId, const QString& extension) const = 0;

    // Whether the user's numbers hold extension as a softphone endpoint: a SIP extension that is
    // not a temporary one, or a number of either softphone kind.
    static bool isSoftphoneEndpoint(const QJsonArray& numbers, const QString& extension);
};

} // namespace qsvsim
