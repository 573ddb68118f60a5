/*
 * Parses a session reply into a session object and stores its values. The setters of the
 * observable properties share one helper that compares, stores and signals, while the version has
 * its own converter and sends no signal.
 */
#include "dto/ClientSession.h"

#include "platform/json/JsonReader.h"

#include <stdexcept>

namespace {

template <typename T, typename Signal>
void assign(ClientSession* self, T& member, const T& value, Signal changed) {
    // An equal value ends here, so bindings are not woken for nothing. Qt treats a null and an
    // empty QString as equal, so replacing one with the other is neither stored nor signalled.
    if (member == value) return;
    // Stored before the signal, so that a slot reading the property sees the new value.
    member = value;
    Q_EMIT(self->*changed)();
}
} // namespace

void ClientSession::setSessionID(const QString& v) { assign(this, _SessionID, v, &ClientSession::SessionIDChanged); }
void ClientSession::setUserID(const QString& v) { assign(this, _UserID, v, &ClientSession::UserIDChanged); }
void ClientSession::setGcmProjectID(const QString& v) { assign(this, _GcmProjectID, v, &ClientSession::GcmProjectIDChanged); }
void ClientSession::setDialPlanCulture(const QString& v) {
    assign(this, _DialPlanCulture, v, &ClientSession::DialPlanCultureChanged);
}
void ClientSession::setServerAliases(const QStringList& v) {
    assign(this, _ServerAliases, v, &ClientSession::ServerAliasesChanged);
}
void ClientSession::setRequiresGcmTokenUpdate(bool v) {
    assign(this, _RequiresGcmTokenUpdate, v, &ClientSession::RequiresGcmTokenUpdateChanged);
}
void ClientSession::setServerCapabilities(const QStringList& v) {
    assign(this, _ServerCapabilities, v, &ClientSession::ServerCapabilitiesChanged);
}

void ClientSession::setServerVersion(const QJsonValue& value) {
    // A missing or null version also clears one set earlier.
    if (value.isUndefined() || value.isNull()) {
        _ServerVersion.reset();
        return;
    }
    // Going through a variant turns a JSON number into text as well, so 7 becomes "7";
    // QJsonValue::toString would give a null text for it.
    _ServerVersion = VersionNumber(value.toVariant().toString());
}

std::unique_ptr<ClientSession> ClientSession::FromJSON(const QString& json) {
    // Not JSON throws ParseError; JSON that is no object is no session either.
    const QJsonValue parsed = platform::json::JsonReader::parse(json);
    if (!parsed.isObject()) throw std::runtime_error("ClientSession.FromJSON: the reply is no JSON object");
    return std::unique_ptr<ClientSession>(platform::json::readValue<ClientSession>(parsed));
}
