/*
 * Sends the client's requests to the server, keeps the session they run under and turns faults
 * into error texts, prompts or probes. initialise has to build a client first; CreateSession then
 * posts the device details, and onSessionResult opens the way for requests that need a session.
 * The endpoint methods fill an address template with ComposeUri where they have arguments and end
 * in Send, which returns a null token when nothing was sent. Host monitors report to serviceState,
 * which moves the client between two hosts and asks for a new session after an outage.
 */
#include "WCF.h"

#include "AppShell.h"
#include "util/Helpers.h"
#include "Preferences.h"
#include "UserCredentials.h"
#include "WcfClient.h"
#include "dto/CertificateException.h"
#include "dto/ClientDeviceInfo.h"
#include "dto/ClientSession.h"
#include "events/ErrorEvent.h"
#include "logging/LogHelper.h"
#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionState.h"
#include "platform/json/Convert.h"
#include "platform/json/Record.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Timer.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/ResourceManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>
#include <exception>

using platform::net::FaultEvent;
using platform::net::HttpService;
using platform::net::ResultEvent;

namespace {

// Created by the first Instance() call and deleted only by resetInstance; references handed out
// before that dangle afterwards.
WCF* g_instance = nullptr;
// Every host was found unreachable since one could last be reached.
bool g_outage = false;

QString resourceText(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// onSessionFault compares a fault's Detail with this text to tell whether the server sent a text
// of its own, so GetClientException has to fall back to exactly this mapping. Statuses without a
// case, 0 among them, get the general WCF_Error text.
QString statusText(int status) {
    switch (status) {
    case 400:
    case 405: return resourceText("BadRequest");
    case 401: return resourceText("AuthorisationError");
    case 403: return resourceText("AuthenticationError");
    case 404: return resourceText("ServerResourceNotFound");
    case 500: return resourceText("ServerError");
    default: return resourceText("WCF_Error");
    }
}

// Status 0 stands for no HTTP reply at all. A 500 is left out because it is an answer from the
// server. HandleError uses this to choose the iOS probe, and onSessionFault uses it so that an
// unreachable server is not reported as a failed sign-in.
bool isUnreachableStatus(int status) { return status == 0 || status == 502 || status == 504 || status == 520; }

// Null while there is no current AppShell. Callers then read nothing and drop what they would have
// stored.
platform::ApplicationStore* applicationStore() {
    AppShell* shell = AppShell::current();
    return shell ? &shell->persistenceManager() : nullptr;
}

// The request time-out in whole seconds, fraction dropped.
int timeoutSeconds(const Preferences& prefs) {
    const double t = prefs.WcfTimeoutSeconds;
    // 29.9 gives 29. NaN and infinity are caught first, since converting them to int is undefined
    // behaviour; they give 0.
    return std::isfinite(t) ? int(std::trunc(t)) : 0;
}

QString errorText(const std::exception& ex) { return QString::fromUtf8(ex.what()); }

// A member of a record held in a QVariant, by name; an invalid QVariant when there is none.
QVariant memberOf(const QVariant& record, const char* name) {
    const platform::json::Record r = platform::json::Record::view(record);
    // An invalid result covers both a value that is no record and a record without that member, so
    // callers need only one check.
    if (r.isNull()) return {};
    const platform::json::RecordType::Member* m = r.type()->member(QString::fromLatin1(name));
    return m ? r.read(*m) : QVariant();
}

// Missing and null members both come out as a null string, which SavePresenceProfile takes as a
// profile that has no id yet.
QString memberText(const QVariant& record, const char* name) {
    const QVariant v = memberOf(record, name);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// A member of a fault object as text: texts as they are, numbers and flags in their text form,
// anything else (null, missing, objects) as no text.
QString faultText(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble() || v.isBool()) return platform::json::Convert::toText(v);
    return QString();
}

// The body of a record: its members by name, "__type" first, Transient members left out.
QByteArray recordBody(const QVariant& record) { return Helpers::SerialiseToJson(record).toUtf8(); }

} // namespace

bool WCF::certTrustRequested = false;

WCF& WCF::Instance() {
    if (!g_instance) g_instance = new WCF();  // lives for the process
    return *g_instance;
}

// Puts back the process-wide state and not just the instance: the outage flag, the trust-prompt
// flag and the hooks live outside the object and would otherwise carry over into the next one.
void WCF::resetInstance() {
    delete g_instance;
    g_instance = nullptr;
    g_outage = false;
    certTrustRequested = false;
    hooks() = Hooks{};
    WcfClient::setUseHttpsProxy(false);
}

WCF::Hooks& WCF::hooks() {
    static Hooks h;
    return h;
}

// A failure to read the preferences is logged and not passed on, so Instance() still returns an
// object. initialise works out the host again.
WCF::WCF() {
    try {
        _currentHost = Preferences::GetCurrentPreferences(QStringLiteral("WCF.WCF")).Host;
    } catch (const std::exception& ex) {
        LogHelper::error(QStringLiteral("WCF.WCF: exception - {0}"), errorText(ex));
    }
}

WCF::~WCF() = default;

// ---- state ------------------------------------------------------------------------------------

void WCF::setLastError(const QString& text) {
    // QString compares null and empty as equal, so isNull is compared as well: going from an empty
    // text to a null one still counts as a change and is signalled.
    if (text == _lastError && text.isNull() == _lastError.isNull()) return;
    _lastError = text;
    Q_EMIT LastErrorChanged();
}

bool WCF::HasBeenConnected() const {
    platform::ApplicationStore* store = applicationStore();
    return store && store->getProperty(QStringLiteral("HasWcfBeenConnected")).toBool();
}

void WCF::setHasBeenConnected(bool connected) {
    platform::ApplicationStore* store = applicationStore();
    if (!store) return;
    // A missing property reads as false, so setting false on a fresh store writes nothing; the
    // store is saved only on a real change.
    if (store->getProperty(QStringLiteral("HasWcfBeenConnected")).toBool() == connected) return;
    store->setProperty(QStringLiteral("HasWcfBeenConnected"), connected);
    store->save();
}

// Looks only for the presence of the stored UserID, which onSessionResult writes. endSession
// clears the id in memory but not in the store, so this stays true after it.
bool WCF::HasHadSession() {
    const platform::ApplicationStore* store = applicationStore();
    return store && store->hasProperty(QStringLiteral("UserID"));
}

bool WCF::IsConnected() {
    const WCF& w = Instance();
    // A state flag counts only together with its monitor; either host being up is enough.
    return (w._localHostMonitor && w._serverStates[0]) || (w._remoteHostMonitor && w._serverStates[1]);
}

// ---- addresses ----------------------------------------------------------------------------------

QString WCF::uriArgument(double v) {
    // Whole values below 1e15 go through qint64, so 100000000 is written with all its digits where
    // the general format may choose an exponent. 2.5 takes the second branch and gives "2.5". The
    // bound keeps the conversion within qint64's range, and isfinite sends NaN and infinity to the
    // general format.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString WCF::ComposeUri(const QString& uriTemplate, const QStringList& arguments) {
    QStringList encoded;
    encoded.reserve(arguments.size());
    // With these extra characters the encoding leaves bare what JavaScript's encodeURIComponent
    // leaves bare. A slash, ampersand or question mark is encoded, so an argument cannot end its
    // own path segment or query value: "a/b" becomes "a%2Fb".
    for (const QString& a : arguments) encoded << QString::fromLatin1(QUrl::toPercentEncoding(a, "!~*'()"));
    // One pass over the template, so an argument is never searched for placeholders itself.
    QString out;
    out.reserve(uriTemplate.size());
    for (qsizetype i = 0; i < uriTemplate.size(); ++i) {
        if (uriTemplate[i] == QLatin1Char('{')) {
            const qsizetype close = uriTemplate.indexOf(QLatin1Char('}'), i + 1);
            bool ok = false;
            const int n = close > i ? uriTemplate.mid(i + 1, close - i - 1).toInt(&ok) : -1;
            // The text between the braces has to be the plain form of n. With two arguments, {0}
            // and {1} are replaced while {01} and {2} are copied as they stand. So
            // "user/{0}?expand={1}" with "7" and "a b" gives "user/7?expand=a%20b".
            if (ok && n >= 0 && n < encoded.size() && uriTemplate.mid(i + 1, close - i - 1) == QString::number(n)) {
                out += encoded[n];
                // Jumps to the closing brace; the loop's own increment then steps past it.
                i = close;
                continue;
            }
        }
        out += uriTemplate[i];
    }
    return out;
}

// ---- initialise and send ------------------------------------------------------------------------

void WCF::initialise(const QString& host) {
    // Holds back requests that need a session until onSessionResult sets the flag again, also when
    // this call returns early below.
    _isInitialised = false;
    Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("WCF.initialise"));
    // A host passed in wins over the saved one, but it is not written to the preferences.
    _currentHost = !host.isEmpty() ? host : prefs.Host;
    if (hooks().emptyImageCache) hooks().emptyImageCache();
    if (prefs.Host.isEmpty()) return;  // a client built earlier stays

    _sessionID = QString();
    platform::ApplicationStore* store = applicationStore();
    // The user id of the last session comes from the store, so addresses that contain it can be
    // built before the new session's reply has arrived.
    const QVariant storedUser = store ? store->getProperty(QStringLiteral("UserID")) : QVariant();
    _userID = storedUser.isValid() && !storedUser.isNull() ? storedUser.toString() : QString();

    setLastError(QString());
    // Throws when the encrypted store is unsupported; the caller hears of it and no client is built.
    UserCredentials& credentials = UserCredentials::Current();
    // The fallback is the other saved host. With Host A and RemoteHost B, an empty argument gives
    // A with B behind it, and "B" gives B with A behind it. A host that is neither falls back to
    // A.
    const QString secondary = _currentHost == prefs.Host ? prefs.RemoteHost : prefs.Host;
    auto client = std::make_unique<WcfClient>(_currentHost, secondary, prefs.WcfPort, timeoutSeconds(prefs));
    client->setCredentials(credentials.QsvUsername, credentials.QsvPassword);
    const int port = client->port();
    // Both hosts get the login, because serviceState may later make either one primary.
    for (const QString& h : {prefs.Host, prefs.RemoteHost})
        if (!h.isEmpty()) HttpService::setLoginCredentialsForHost(h, port, credentials.QsvUsername, credentials.QsvPassword);

    // The old client still answers what it sent; it goes once its last request has been answered.
    if (_client) _retiredClients.push_back(std::move(_client));
    _client = std::move(client);
    // Pruning runs later, so a retired client is not destroyed inside this call.
    platform::callLater(this, [this] { pruneRetiredClients(); });

    startMonitors();
}

// With the client moved away, Send returns null for all requests until initialise builds another.
// The monitors and the stored UserID are left alone, and a host coming back does not start a
// session, since serviceState asks for one only with a client in place.
void WCF::endSession() {
    _isInitialised = false;
    _sessionID = QString();
    _userID = QString();
    _sessionData.reset();
    // Requests already on their way are answered to no one that still holds the user.
    if (_client) _retiredClients.push_back(std::move(_client));
    HttpService::clearLoginCredentials();
    platform::callLater(this, [this] { pruneRetiredClients(); });
}

void WCF::pruneRetiredClients() {
    // Clients still waiting for replies stay, and the timer looks again after a second. Once the
    // list is empty, no further timer is set.
    std::erase_if(_retiredClients, [](const std::unique_ptr<WcfClient>& c) { return c->pendingCount() == 0; });
    if (!_retiredClients.empty()) platform::Timer::singleShot(1000, this, [this] { pruneRetiredClients(); });
}

// Fills only the slots that have no monitor yet, so it may be called repeatedly. onSessionResult
// does so after the server has named hosts, which starts a monitor for a remote host that was
// unset before.
void WCF::startMonitors() {
    const Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("WCF.startMonitors"));
    const int port = prefs.WcfPort.trimmed().toInt();
    struct Slot {
        int identifier;
        QString host;
        // A reference, so assigning slot.monitor in the loop stores the monitor in the member even
        // though the loop variable is a copy.
        std::shared_ptr<QSVServiceMonitor>& monitor;
    };
    for (Slot slot : {Slot{0, prefs.Host, _localHostMonitor}, Slot{1, prefs.RemoteHost, _remoteHostMonitor}}) {
        if (slot.monitor || slot.host.isEmpty() || !hooks().createMonitor) continue;
        const QString url = QStringLiteral("https://%1:%2/helloworld").arg(slot.host, QString::number(port));
        slot.monitor = hooks().createMonitor(slot.identifier, url, this);
    }
}

WCF::Token WCF::Send(const QString& relativeUrl, const QString& verb, const Body& body, const QString& contentType,
                     bool requiresSession) {
    // The body is never logged, and neither is any query value (dialled digits can hold codes).
    LogHelper::debug(QStringLiteral("WCF.Send: url={0} verb={1} contentType={2} requiresSession={3}"),
                     HttpService::redactedAddress(relativeUrl), verb, contentType, requiresSession);
    // The clientsession request is let through because its reply is what sets _isInitialised;
    // holding it back would block every sign-in. The comparison is with the whole address, so a
    // query added to it would no longer match.
    if (!_isInitialised && relativeUrl != QLatin1String("clientsession") && requiresSession) return nullptr;
    if (!_client) return nullptr;
    // Cleared only once the request is about to go to a client, so a call turned away above leaves
    // the last error in place.
    setLastError(QString());
    return _client->Send(relativeUrl, verb, body, contentType);
}

WCF::Token WCF::post(const QString& relativeUrl, const Body& body) { return Send(relativeUrl, QStringLiteral("POST"), body); }

// ---- active host --------------------------------------------------------------------------------

void WCF::serviceState(int identifier, bool isUp, QSVServiceMonitor*) {
    if (identifier != 0 && identifier != 1) {
        LogHelper::info(QStringLiteral("WCF.serviceState: unknown monitor {0}"), identifier);
        return;
    }
    _serverStates[identifier] = isUp;
    const int previous = _activeServer;
    // Server 0 has priority: with both up the result is 0, with only server 1 up it is 1, and with
    // neither it is -1. When server 0 comes back while 1 is active, the client moves back to 0.
    _activeServer = _serverStates[0] ? 0 : (_serverStates[1] ? 1 : -1);
    // Every host gone: the session may not outlive the outage (a server restarted forgets it).
    if (_activeServer == -1 && previous != -1) {
        LogHelper::info(QStringLiteral("WCF.serviceState: no host can be reached"));
        g_outage = true;
    }
    // Losing the last host ends here as well: the client keeps its hosts and no event goes out.
    // The outage flag set above is what makes the next recovery ask for a session.
    if (_activeServer == previous || _activeServer == -1) return;

    const Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("WCF.serviceState"));
    const QString active = _activeServer == 0 ? prefs.Host : prefs.RemoteHost;
    const QString other = _activeServer == 0 ? prefs.RemoteHost : prefs.Host;
    _currentHost = active;
    // The existing client is pointed at the other host rather than replaced, so none has to be
    // retired and the session members stay as they are.
    if (_client) {
        _client->primaryHost = active;
        _client->secondaryHost = other;
    }
    LogHelper::info(QStringLiteral("WCF.serviceState: primary host {0}, secondary host {1}"), active, other);
    dispatchEvent(ConnectionEvent(QString::fromLatin1(ConnectionState::CHANGED)));
    if (g_outage) {
        // Cleared whether or not a session is asked for below, so an outage before sign-in does
        // not cause a session request at some later host change.
        g_outage = false;
        // Back after an outage: a new session, which brings the user and the screens back as
        // any new session does. Only where a session had been asked for: before that the
        // sign-in screens ask for their own.
        if (_client && _isInitialised) {
            LogHelper::info(QStringLiteral("WCF.serviceState: the server is back; asking for a new session"));
            CreateSession();
        }
    }
}

// ---- faults -------------------------------------------------------------------------------------

std::shared_ptr<ClientException> WCF::GetClientException(const FaultEvent& event) {
    const int status = event.statusCode();
    const QString& content = event.fault.content;

    // For these two statuses the body is ignored: a 401 that carries its own Detail still yields
    // the AuthorisationError text. onSessionFault builds on this.
    if (status == 401 || status == 403) {
        auto result = std::make_shared<ClientException>();
        result->Detail = statusText(status);
        return result;
    }

    std::shared_ptr<ClientException> result;
    if (event.fault.tlsFailure) {
        // Only the transport's own TLS failure makes a certificate fault.
        auto cert = std::make_shared<CertificateException>();
        cert->Thumbprint = event.fault.tlsFailure->thumbprint;
        cert->Issuer = event.fault.tlsFailure->issuer;
        cert->Subject = event.fault.tlsFailure->subject;
        result = cert;
    } else {
        result = std::make_shared<ClientException>();
        // Markup is searched as plain text, not parsed:
        // "<Fault><ErrorDetail>Busy</ErrorDetail></Fault>" gives "Busy". Markup without the
        // element leaves Detail empty for the fallback at the end.
        if (content.startsWith(QLatin1Char('<'))) {
            const QString open = QStringLiteral("<ErrorDetail>");
            const qsizetype start = content.indexOf(open);
            const qsizetype end = start > 0 ? content.indexOf(QStringLiteral("</ErrorDetail>"), start + open.size()) : -1;
            if (start > 0 && end >= 0) {
                result->Detail = content.mid(start + open.size(), end - start - open.size());
                return result;
            }
        } else if (!content.isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8(), &error);
            if (error.error == QJsonParseError::NoError && doc.isObject()) {
                const QJsonObject o = doc.object();
                if (o.value(QLatin1String("__type")).toString() == QLatin1String(ClientException::CERTIFICATE_EXCEPTION)) {
                    // A body cannot vouch for a certificate: read it as an ordinary typed fault,
                    // without the claimed type, so nothing takes it for a certificate fault.
                    result->Detail = Helpers::cleanClientExceptionMessage(faultText(o.value(QLatin1String("Detail"))));
                } else if (o.contains(QLatin1String("ErrorMessage"))) {
                    // ErrorMessage takes precedence over Detail when an object has both. Its text
                    // is used uncleaned, and the object's type is not taken over.
                    result->Detail = faultText(o.value(QLatin1String("ErrorMessage")));
                } else {
                    result->__type = faultText(o.value(QLatin1String("__type")));
                    result->Detail = Helpers::cleanClientExceptionMessage(faultText(o.value(QLatin1String("Detail"))));
                }
            } else {
                LogHelper::debug(QStringLiteral("WCF.GetClientException: the fault text is no JSON object"));
            }
        }
    }
    // Covers TLS failures, empty bodies and bodies without a usable text. A 404 with an empty
    // body, for example, gets the ServerResourceNotFound text.
    if (result->Detail.isEmpty()) result->Detail = statusText(status);
    return result;
}

// Routes one fault, in one of two modes. With fromTransport it takes only certificate faults on
// Android and returns true for them, also when a prompt is open already; other faults return false
// with nothing raised. Without it, the fault ends in the trust prompt, the iOS probe or
// RaiseError, and the result is false.
bool WCF::HandleError(const FaultEvent& fault, bool fromTransport) {
    const auto exception = GetClientException(fault);
    const bool android = platform::PlatformProfile::isAndroid();
    // Until the trust prompt exists, a certificate fault reaches the caller like any other.
    const bool certificate = exception->isCertificateException() && bool(hooks().openTrustPrompt);
    WCF& self = Instance();
    if (fromTransport) {
        if (android && certificate) {
            // The cast relies on GetClientException, which builds a CertificateException for a TLS
            // failure and does not pass on a body's claim to be one.
            self.openTrustPrompt(static_cast<const CertificateException&>(*exception));
            return true;
        }
        return false;
    }
    if (android && certificate) {
        // The result is not needed here: if a prompt is open already, this fault is only logged.
        self.openTrustPrompt(static_cast<const CertificateException&>(*exception));
    } else if (platform::PlatformProfile::isIOS() && isUnreachableStatus(fault.statusCode()) && !fault.fault.isTimeout()) {
        self.startReachabilityProbe();
    } else {
        RaiseError(exception->Detail);
    }
    return false;
}

void WCF::openTrustPrompt(const CertificateException& certificate) {
    if (certTrustRequested) {
        LogHelper::info(QStringLiteral("WCF.HandleError: a certificate trust prompt is open already"));
        return;
    }
    // Set before the hook runs, so a fault that arrives while the prompt is opening does not open
    // a second one. The hook is called without a check because HandleError comes here only when it
    // is set.
    certTrustRequested = true;
    hooks().openTrustPrompt(certificate);
}

void WCF::startReachabilityProbe() {
    auto completed = [this](bool success) {
        // A probe that succeeds on a phone that has never been connected is taken as a host that
        // answers but whose certificate is not accepted, so the certificate prompt opens. A failed
        // probe, or a phone that has been connected before, gives the general error instead.
        if (success && !HasBeenConnected()) {
            setLastError(QString::fromLatin1(CERTIFICATE_ERROR_TEXT));
            if (hooks().openCertificatePrompt)
                hooks().openCertificatePrompt(Preferences::GetCurrentPreferences(QStringLiteral("WCF.probe")).Host);
        } else {
            RaiseError(resourceText("WCF_Error"));
        }
    };
    // Without a probe hook the fault still has to be reported, so that case counts as a failed
    // probe.
    if (hooks().startReachabilityProbe)
        hooks().startReachabilityProbe(completed);
    else
        completed(false);
}

void WCF::RaiseError(const QString& text) {
    LogHelper::info(QStringLiteral("WCF.RaiseError: {0}"), text);
    WCF& self = Instance();
    // Set before the event goes out, so a listener that reads LastError gets the new text. It is
    // kept even when no one listens.
    self.setLastError(text);
    if (self.hasEventListener(QString::fromLatin1(COMMUNICATION_ERROR)))
        self.dispatchEvent(ErrorEvent(QString::fromLatin1(COMMUNICATION_ERROR), text));
}

// ---- session ------------------------------------------------------------------------------------

void WCF::CreateSession() {
    const QString device = ClientDeviceInfo().toJsonText();
    auto token = Send(QStringLiteral("clientsession"), QStringLiteral("POST"), device.toUtf8(),
                      QStringLiteral("application/json"));
    // A null token means there is no client to send with; nothing is raised, and neither responder
    // will run.
    if (!token) return;
    token->addResponder({[this](const ResultEvent& e) { onSessionResult(e); },
                         [this](const FaultEvent& e) { onSessionFault(e); }});
}

void WCF::onSessionResult(const ResultEvent& event) {
    // An empty reply arrives as a result but holds no session, so it is reported as a failed
    // sign-in and SESSION_CREATED is not sent.
    if (event.result.isEmpty()) {
        _sessionID = QString();
        RaiseError(resourceText(event.statusCode == 401 || event.statusCode == 403 ? "AuthorisationError"
                                                                                     : "SessionCreationError"));
        return;
    }
    try {
        _isInitialised = true;
        // Parsed into a local first: if FromJSON throws, the earlier session data and ids stay in
        // place.
        std::unique_ptr<ClientSession> session = ClientSession::FromJSON(event.result);
        _sessionData = std::move(session);
        _sessionID = _sessionData->SessionID();
        _userID = _sessionData->UserID();
        // A session that names no culture leaves the one from an earlier session in force.
        if (!_sessionData->DialPlanCulture().isEmpty()) _dialPlanCulture = _sessionData->DialPlanCulture();

        // The session id is a secret: it goes to the encrypted store, never to the plain one.
        if (!platform::EncryptedLocalStore::setItem(QStringLiteral("SessionID"), _sessionID.toUtf8()))
            LogHelper::error(QStringLiteral("WCF.onSessionResult: the session could not be stored"));
        if (platform::ApplicationStore* store = applicationStore()) {
            store->setProperty(QStringLiteral("UserID"), _userID);
            store->save();
        }

        // The handler gets a reference into _sessionData, which the next session or endSession
        // destroys, so it has to copy what it wants to keep.
        if (hooks().sessionToPushHandler) hooks().sessionToPushHandler(_sessionData->GcmProjectID(), *_sessionData);

        const QStringList aliases = _sessionData->ServerAliases();
        if (!aliases.isEmpty()) {
            Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("WCF.onSessionResult"));
            // Case does not count in host names: "PBX1" against "pbx1" is no difference. An empty
            // alias never replaces a saved host.
            auto differs = [](const QString& alias, const QString& current) {
                return !alias.isEmpty() && (current.isNull() || alias.compare(current, Qt::CaseInsensitive) != 0);
            };
            bool changed = false;
            // Position decides the role: the first alias becomes Host, the second RemoteHost. A
            // list of one leaves RemoteHost alone.
            if (aliases.size() >= 1 && differs(aliases[0], prefs.Host)) {
                prefs.Host = aliases[0];
                changed = true;
            }
            if (aliases.size() >= 2 && differs(aliases[1], prefs.RemoteHost)) {
                prefs.RemoteHost = aliases[1];
                changed = true;
            }
            if (changed) {
                LogHelper::info(QStringLiteral("WCF.onSessionResult: hosts from the server: {0}, {1}"), prefs.Host,
                                prefs.RemoteHost);
                Preferences::SaveToPersistence(QStringLiteral("WCF.onSessionResult"));
                startMonitors();
            }
        }

        // Sent after the ids, the stores and the hosts are up to date, because a listener may read
        // them or send requests at once.
        dispatchEvent(platform::Event(QString::fromLatin1(SESSION_CREATED)));
        setLastError(QString());
    } catch (const std::exception& ex) {
        LogHelper::error(QStringLiteral("WCF.onSessionResult: exception - {0}"), errorText(ex));
    }
}

void WCF::onSessionFault(const FaultEvent& event) {
    _sessionID = QString();
    LogHelper::error(QStringLiteral("WCF.onSessionFault: status={0} fault={1}"), event.statusCode(),
                     event.fault.faultDetail);
    // The server answered, but with no session and no fault text of its own: the user is told the
    // sign-in failed, not that some request did. What cannot be a server's answer (no reply at
    // all, a refused certificate, the statuses that mean the server was not reached) goes the way
    // of every fault, to the trust prompt or the reachability probe.
    const int status = event.statusCode();
    if (status >= 400 && !event.fault.tlsFailure && !isUnreachableStatus(status)) {
        // A Detail equal to the status text means the server sent none. A bare 500 is thus
        // reported as SessionCreationError, while a 500 with its own text goes on to HandleError,
        // which raises that text. 401 and 403 always match, since GetClientException ignores their
        // bodies.
        const QString detail = GetClientException(event)->Detail;
        if (detail == statusText(status)) {
            RaiseError(resourceText(status == 401 || status == 403 ? "AuthorisationError" : "SessionCreationError"));
            return;
        }
    }
    HandleError(event);
}

// ---- endpoints ----------------------------------------------------------------------------------

WCF::Token WCF::HelloWorld() { return Send(QStringLiteral("helloworld")); }

WCF::Token WCF::RegisterPushToken(const QString& registration) {
    return post(QStringLiteral("pushnotifications/register"), registration.toUtf8());
}

WCF::Token WCF::RefreshBadgeNotification() { return Send(QStringLiteral("pushnotifications/refreshbadge"), QStringLiteral("PUT")); }

WCF::Token WCF::SetMobileDiagnostics(bool enabled) {
    // Uses _userID, the id from the session or the store, so the change applies to the signed-in
    // user. Methods with a userId parameter, such as GetUser, leave that choice to the caller.
    return Send(ComposeUri(QStringLiteral("user/{0}/mobileDiagnostics?enabled={1}"), _userID, enabled), QStringLiteral("PUT"));
}

WCF::Token WCF::SendLogFile(const QByteArray& zip) {
    return Send(QStringLiteral("diagnostics/logs"), QStringLiteral("PUT"), zip, QStringLiteral("application/octet-stream"));
}

WCF::Token WCF::GetSiteInfo() { return Send(QStringLiteral("siteinfo")); }

WCF::Token WCF::GetUser(const QString& userId, const QString& expand) {
    return Send(ComposeUri(QStringLiteral("user/{0}?expand={1}"), userId, expand));
}

WCF::Token WCF::GetUserPreferences(const QString& userId) { return Send(ComposeUri(QStringLiteral("user/{0}/preferences"), userId)); }

WCF::Token WCF::SetUserPreferences(const QString& userId, const QVariant& preferences) {
    // The body carries the voicemail and meet-me codes; like every body it is never logged.
    return Send(ComposeUri(QStringLiteral("user/{0}/preferences"), userId), QStringLiteral("PUT"), recordBody(preferences));
}

WCF::Token WCF::SetUserProfileImage(const QString&, const QByteArray& image) {
    // The server takes the user from the session; the id is not sent.
    return Send(QStringLiteral("profileimage"), QStringLiteral("PUT"), image, QStringLiteral("application/octet-stream"));
}

WCF::Token WCF::SetPresenceProfile(const QString& profileId, const QString& additionalInfo, const QString& dndMessage,
                                   const QString& forwardDest) {
    // Free texts go in as arguments, so "Back & free" stays one value and is sent as
    // "Back%20%26%20free"; a bare ampersand would start another parameter.
    return Send(ComposeUri(QStringLiteral("user/{0}/presenceprofile?profileID={1}&additionalInfo={2}&dndMessage={3}&forwardDest={4}"),
                           _userID, profileId, additionalInfo, dndMessage, forwardDest),
                QStringLiteral("PUT"));
}

WCF::Token WCF::GetPresenceProfilesForUser() { return Send(QStringLiteral("presenceprofile")); }
WCF::Token WCF::GetIsPresenceProfileInSync() { return Send(QStringLiteral("presenceprofile/isInSync")); }

WCF::Token WCF::GetPresenceProfile(const QString& profileId) {
    return Send(ComposeUri(QStringLiteral("presenceprofile/{0}"), profileId));
}

WCF::Token WCF::SavePresenceProfile(const QVariant& profile) {
    // A profile without an Id is posted as a new one, and one with an Id is put to that profile's
    // address. A copy meant to become a new profile therefore has to have its Id emptied first.
    const QString id = memberText(profile, "Id");
    if (id.isEmpty()) return post(QStringLiteral("presenceprofile"), recordBody(profile));
    return Send(ComposeUri(QStringLiteral("presenceprofile/{0}"), id), QStringLiteral("PUT"), recordBody(profile));
}

WCF::Token WCF::DeletePresenceProfile(const QString& profileId) {
    return Send(ComposeUri(QStringLiteral("presenceprofile/{0}"), profileId), QStringLiteral("DELETE"));
}

WCF::Token WCF::GetDndMessageList() { return Send(QStringLiteral("dndmessages")); }

WCF::Token WCF::GetDirectoryItems(const QString& directoryId) {
    return Send(ComposeUri(QStringLiteral("directory/{0}/items"), directoryId));
}

namespace {
// Adding and removing share this body, so both name an item in the same way. The key is read from
// the contact's "ID", while the contact record calls below read "Id".
QByteArray directoryItemBody(const QString& directoryId, const QVariant& contact) {
    const QVariant type = memberOf(contact, "Type");
    // A null directory id is written as JSON null; a null QString given straight to QJsonValue
    // would become an empty text. A contact without Type or ID gets null for that member as well.
    QJsonObject o{{QStringLiteral("DirectoryID"), directoryId.isNull() ? QJsonValue() : QJsonValue(directoryId)},
                  {QStringLiteral("ItemType"), type.isValid() ? QJsonValue::fromVariant(type) : QJsonValue()},
                  {QStringLiteral("ItemKey"), QJsonValue::fromVariant(memberOf(contact, "ID"))}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
} // namespace

WCF::Token WCF::AddToDirectory(const QString& directoryId, const QVariant& contact) {
    return post(ComposeUri(QStringLiteral("directory/{0}/items"), directoryId), directoryItemBody(directoryId, contact));
}

WCF::Token WCF::RemoveFromDirectory(const QString& directoryId, const QVariant& contact) {
    // This DELETE carries a body because the address names only the directory; the body says which
    // item goes.
    return Send(ComposeUri(QStringLiteral("directory/{0}/items"), directoryId), QStringLiteral("DELETE"),
                directoryItemBody(directoryId, contact));
}

WCF::Token WCF::GetAllUserItems() { return Send(QStringLiteral("users")); }

WCF::Token WCF::GetUserContact(const QString& userId) { return Send(ComposeUri(QStringLiteral("user/{0}/contactdetails"), userId)); }

WCF::Token WCF::SearchContacts(const QString& searchText) {
    // The search is limited to 100 records, so a broad text may not bring back every match.
    return Send(ComposeUri(QStringLiteral("directory/contacts?userid={0}&search={1}&maxrecords={2}"), _userID, searchText, 100));
}

WCF::Token WCF::GetContactRecord(int recordId) { return Send(ComposeUri(QStringLiteral("directory/contacts/{0}"), recordId)); }

WCF::Token WCF::UpdateContactRecord(const QVariant& record) {
    return Send(ComposeUri(QStringLiteral("directory/contacts/{0}"), memberText(record, "Id")), QStringLiteral("PUT"),
                recordBody(record));
}

WCF::Token WCF::CreateContactRecord(const QVariant& record) {
    return post(QStringLiteral("directory/contacts"), recordBody(record));
}

WCF::Token WCF::DeleteContactRecord(const QVariant& record) {
    // No body goes along: the two ids in the address identify the record, so the record passed in
    // must have both set.
    return Send(ComposeUri(QStringLiteral("directory/{0}/contacts/{1}"), memberText(record, "DirectoryID"),
                           memberText(record, "Id")),
                QStringLiteral("DELETE"));
}

WCF::Token WCF::GetCallHistory(int page) {
    // Asks for 50 entries at a time. Only page moves through the history, as recIDFrom stays 0.
    return Send(ComposeUri(QStringLiteral("user/{0}/callhistory?recIDFrom=0&page={1}&pageSize={2}"), _userID, page, 50));
}

WCF::Token WCF::SetLastSeenRecID(double recordId) {
    return Send(ComposeUri(QStringLiteral("user/{0}?lastSeenRecID={1}"), _userID, recordId), QStringLiteral("PUT"));
}

WCF::Token WCF::MakeLinkaroCall(const QString& number, const QString& destinationType, const QString& mailbox) {
    // returningmessage is sent without a value; ComposeUri copies that end of the template
    // unchanged.
    return Send(ComposeUri(QStringLiteral("linkaro/call?number={0}&destype={1}&mailbox={2}&returningmessage="), number,
                           destinationType, mailbox),
                QStringLiteral("PUT"));
}

WCF::Token WCF::GetChatList() { return Send(ComposeUri(QStringLiteral("chat/conversation?userid={0}"), _userID)); }

WCF::Token WCF::GetChatByID(const QString& conversationId) {
    return Send(ComposeUri(QStringLiteral("chat/conversation/{0}"), conversationId));
}

WCF::Token WCF::GetChatID(const QString& otherUserId) {
    // The signed-in user's id goes first and the other person's second; they fill differently
    // named parameters, so the order matters.
    return Send(ComposeUri(QStringLiteral("chat/conversation/id?userID={0}&otherUserID={1}"), _userID, otherUserId));
}

WCF::Token WCF::GetMessagesForConversation(const QString& conversationId, const QString& dateFrom) {
    // The date is passed on as given, only encoded (a colon becomes %3A), so the caller has to
    // supply the format the server expects. The same holds for dateTo in MarkChatItemsAsRead.
    return Send(ComposeUri(QStringLiteral("chat/conversation/{0}/messages?dateFrom={1}"), conversationId, dateFrom));
}

WCF::Token WCF::MarkChatItemsAsRead(const QString& conversationId, const QString& dateTo) {
    return Send(ComposeUri(QStringLiteral("chat/conversation/{0}/readmessages?dateTo={1}"), conversationId, dateTo),
                QStringLiteral("PUT"));
}

WCF::Token WCF::SendChatMessage(const QString& conversationId, const QVariant& message) {
    return post(ComposeUri(QStringLiteral("chat/conversation/{0}/messages"), conversationId), recordBody(message));
}

WCF::Token WCF::HideChatConversation(const QString& conversationId) {
    // The same address as in GetChatByID; only the verb makes it hide the conversation.
    return Send(ComposeUri(QStringLiteral("chat/conversation/{0}"), conversationId), QStringLiteral("DELETE"));
}

// The encoding keeps an international prefix intact: "+44" is sent as "%2B44", whereas a bare plus
// in a query is commonly read as a space.
WCF::Token WCF::Sip_Call(const QString& number) { return post(ComposeUri(QStringLiteral("callcontrol/sip/call?number={0}"), number)); }
// The call id is a path segment here and in the calls below that take one, so ComposeUri's
// encoding is needed for an id such as "a@b", which becomes "a%40b".
WCF::Token WCF::Sip_HangUp(const QString& callId) { return post(ComposeUri(QStringLiteral("callcontrol/sip/{0}/hangup"), callId)); }
WCF::Token WCF::Sip_Accept(const QString& callId) { return post(ComposeUri(QStringLiteral("callcontrol/sip/{0}/accept"), callId)); }
WCF::Token WCF::Sip_Reject(const QString& callId) { return post(ComposeUri(QStringLiteral("callcontrol/sip/{0}/reject"), callId)); }
WCF::Token WCF::Sip_Hold(const QString& callId) { return post(ComposeUri(QStringLiteral("callcontrol/sip/{0}/hold"), callId)); }
WCF::Token WCF::Sip_Retrieve(const QString& callId) {
    return post(ComposeUri(QStringLiteral("callcontrol/sip/{0}/retrieve"), callId));
}
WCF::Token WCF::Sip_TransferAnnounced(const QString& callId, const QString& enquiryCallId) {
    // Both calls are named by id, one in the path and the enquiry call in the query. The blind
    // transfer below takes a number in place of the second call.
    return post(ComposeUri(QStringLiteral("callcontrol/sip/{0}/transferannounced?enquiryCallId={1}"), callId, enquiryCallId));
}
WCF::Token WCF::Sip_TransferBlind(const QString& callId, const QString& number) {
    return post(ComposeUri(QStringLiteral("callcontrol/sip/{0}/transferblind?number={1}"), callId, number));
}
WCF::Token WCF::Sip_SendDigits(const QString& digits) {
    // In "*12#" the hash becomes %23; left bare it would start a fragment, which is not part of an
    // HTTP request. The digits travel as a query value, which Send keeps out of the log.
    return post(ComposeUri(QStringLiteral("callcontrol/sip/senddigits?digits={0}"), digits));
}
WCF::Token WCF::Sip_SetFailoverDevice(const QString& device) {
    return Send(ComposeUri(QStringLiteral("callcontrol/sip/failoverdevice?device={0}"), device), QStringLiteral("PUT"));
}
WCF::Token WCF::Sip_HandOff(const QString& device) { return post(ComposeUri(QStringLiteral("callcontrol/sip/handoff?device={0}"), device)); }
