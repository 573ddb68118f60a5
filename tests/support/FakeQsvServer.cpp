#include "support/FakeQsvServer.h"

#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QTest>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <sys/socket.h>

namespace support {

namespace {

const char* const kKeptHeaders[] = {"Authorization", "SessionID", "UserID", "Culture", "Content-Type",
                                    "X-HTTP-Method-Override"};

QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 418: return "I'm a teapot";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 520: return "Unknown Error";
    default: return "Status";
    }
}

QByteArray jsonText(const QJsonValue& v) {
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    // A bare JSON string or scalar, as the server sends ids and flags.
    QJsonArray wrap{v};
    QByteArray t = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
    return t.mid(1, t.size() - 2);
}

QJsonObject number(const char* num, const char* display, int destinationType, int userDeviceType) {
    return QJsonObject{{"Number", num},
                       {"DisplayNumber", display},
                       {"DestinationType", destinationType},
                       {"UserDeviceType", userDeviceType},
                       {"PhysicalDeviceType", 1},
                       {"Label", QJsonValue::Null},
                       {"AutoAttendant", ""},
                       {"WaitCount", 0}};
}

QJsonObject contact(const char* id, const char* name, int status, const char* directoryId) {
    return QJsonObject{{"ID", id},
                       {"Name", name},
                       {"Type", 1},
                       {"PresenceName", "Available"},
                       {"PresenceDetail", ""},
                       {"Status", status},
                       {"IsInFavourites", false},
                       {"Email", QStringLiteral("%1@example.test").arg(QString::fromLatin1(id))},
                       {"Numbers", QJsonArray{number("2001", "2001", 1000, 1)}},
                       {"HasProfileImage", true},
                       {"IsEditable", false},
                       {"DirectoryID", directoryId}};
}

QJsonArray directories() {
    return QJsonArray{QJsonObject{{"ID", "dir-company"}, {"Name", "Company"}, {"Type", 0}, {"IsPersonal", false},
                                  {"IsReadOnly", true}, {"IsGlobal", true}, {"RecordCount", 2}},
                      QJsonObject{{"ID", "dir-personal"}, {"Name", "Personal"}, {"Type", 1}, {"IsPersonal", true},
                                  {"IsReadOnly", false}, {"IsGlobal", false}, {"RecordCount", 1}},
                      QJsonObject{{"ID", "dir-favourites"}, {"Name", "Favourites"}, {"Type", 2},
                                  {"IsPersonal", false}, {"IsReadOnly", false}, {"IsGlobal", false},
                                  {"RecordCount", 1}}};
}

QJsonObject presenceProfile(const char* id, const char* name, const QString& userId) {
    return QJsonObject{
        {"Id", id},
        {"Name", name},
        {"AdditionalInfo", ""},
        {"PromptAdditionalInfo", false},
        {"UserId", userId},
        {"ParentId", QJsonValue::Null},
        {"PresenceDetailState",
         QJsonArray{QJsonObject{{"__type", "DndPresenceSetting:Veltro.Tolvane.WCF.Types.Client.PresenceProfiles"},
                                {"IsEnabled", false}}}}};
}

QJsonObject user(const QString& id) {
    return QJsonObject{{"ID", id},
                       {"BusinessUnitID", "dir-company"},
                       {"FullName", "Alex Example"},
                       {"Presence", presenceProfile("p-available", "Available", id)},
                       {"PresenceTemporaryInfo", ""},
                       {"DndMessageNumber", QJsonValue::Null},
                       {"PresenceProfiles", QJsonArray{presenceProfile("p-available", "Available", id),
                                                       presenceProfile("p-meeting", "In a meeting", id)}},
                       {"Directories", directories()},
                       {"Numbers", QJsonArray{number("2000", "2000", 1000, 1), number("07700900123", "07700 900123", 2000, 4)}},
                       {"DiagnosticsEnabled", false},
                       {"VoicemailDDI", "01632960000"},
                       {"AutoAttendant", "01632960001"},
                       {"WaitCount", 2},
                       {"VoicemailExtension", "8000"},
                       {"MessageRetrievalExtension", "8001"},
                       {"HideIM", false},
                       {"MissedCallCount", 2},
                       {"NewChatMessagesCount", 1},
                       {"Voicemails", QJsonArray{QJsonObject{{"Mailbox", "2000"}, {"Count", 3}}}}};
}

QJsonObject userPreferences() {
    return QJsonObject{{"ExternalDDI", "01632960100"},
                       {"MeetMeAccessCode", "4242"},
                       {"NotificationSubscriptions", 15},
                       {"VoicemailCode", "1234"},
                       {"VoicemailBox", "2000"},
                       {"OutsideNumbers", QJsonArray{number("07700900123", "07700 900123", -1003, 0)}}};
}

QJsonArray callHistory() {
    return QJsonArray{
        QJsonObject{{"RecID", 1002}, {"TalkSeconds", 65}, {"RingSeconds", 4}, {"IsOutgoing", false},
                    {"IsInternal", true}, {"Name", "Sam Sample"}, {"Number", "2001"}, {"DisplayNumber", "2001"},
                    {"CLI", "2001"}, {"DDI", "2000"}, {"HuntGroup", ""}, {"AccountCode", ""},
                    {"UserID", "a1b2c3d4-0000-0000-0000-000000000001"}, {"StartTime", "/Date(1420070400000+0000)/"}},
        QJsonObject{{"RecID", 1001}, {"TalkSeconds", 0}, {"RingSeconds", 20}, {"IsOutgoing", true},
                    {"IsInternal", false}, {"Name", ""}, {"Number", "01632960555"}, {"DisplayNumber", "01632 960555"},
                    {"CLI", "2000"}, {"DDI", "01632960555"}, {"HuntGroup", ""}, {"AccountCode", ""},
                    {"UserID", QJsonValue::Null}, {"StartTime", "/Date(1420066800000+0000)/"}}};
}

QJsonObject conversation(const char* id) {
    return QJsonObject{{"ID", id},
                       {"OtherUserID", "a1b2c3d4-0000-0000-0000-000000000001"},
                       {"OtherUserName", "Sam Sample"},
                       {"TotalUnreadMessages", 1},
                       {"LastMessage", "See you at ten"},
                       {"LastMessageSent", "/Date(1420070400000+0000)/"}};
}

QJsonArray messages(const QString& userId) {
    return QJsonArray{QJsonObject{{"ID", "m-1"}, {"SenderID", "a1b2c3d4-0000-0000-0000-000000000001"},
                                  {"ReceiverID", userId}, {"Message", "Morning"}, {"SentDate", "/Date(1420066800000)/"}},
                      QJsonObject{{"ID", "m-2"}, {"SenderID", userId},
                                  {"ReceiverID", "a1b2c3d4-0000-0000-0000-000000000001"}, {"Message", "See you at ten"},
                                  {"SentDate", "/Date(1420070400000)/"}}};
}

} // namespace

QString RecordedRequest::queryValue(const QString& key) const {
    for (const auto& item : query)
        if (item.first == key) return item.second;
    return {};
}

bool RecordedRequest::hasQueryKey(const QString& key) const {
    for (const auto& item : query)
        if (item.first == key) return true;
    return false;
}

FakeQsvServer::FakeQsvServer(QString address, Certificate certificate, QObject* parent)
    : QAbstractHttpServer(parent), _address(std::move(address)), _certificate(certificate) {}

FakeQsvServer::~FakeQsvServer() { stop(); }

QString FakeQsvServer::certificateDir() { return sourceDir() + QStringLiteral("/tests/support/certs"); }

QList<QSslCertificate> FakeQsvServer::testAuthority() {
    return QSslCertificate::fromPath(certificateDir() + QStringLiteral("/ca.crt"));
}

quint16 FakeQsvServer::start(quint16 port) {
    if (_port != 0) return _port;
    const QString base = certificateDir() + (_certificate == Certificate::Trusted ? QStringLiteral("/server")
                                                                                   : QStringLiteral("/untrusted"));
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(base + QStringLiteral(".crt"));
    QFile keyFile(base + QStringLiteral(".key"));
    if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) return 0;
    const QSslKey key(&keyFile, QSsl::Rsa);
    if (key.isNull()) return 0;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certs.first());
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate
    sslSetup(config);
    _port = listen(QHostAddress(_address), port);
    return _port;
}

void FakeQsvServer::stop() {
    if (_port == 0) return;
    for (QTcpServer* server : servers()) server->close();
    // Open connections too, so that a client waiting on one hears at once that it is gone.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->abort();
    _port = 0;
}

bool FakeQsvServer::startPair(FakeQsvServer& primary, FakeQsvServer& secondary) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint16 port = primary.start();
        if (port == 0) return false;
        if (secondary.start(port) == port) return true;
        primary.stop();
        // A fresh server object is not needed: listen() makes a new listening socket each time.
    }
    return false;
}

void FakeQsvServer::enqueue(const QString& path, const FakeReply& reply) { _queued[path].append(reply); }
void FakeQsvServer::setReply(const QString& path, const FakeReply& reply) { _standing.insert(path, reply); }

void FakeQsvServer::clearScript() {
    _queued.clear();
    _standing.clear();
}

QList<RecordedRequest> FakeQsvServer::requestsTo(const QString& path) const {
    QList<RecordedRequest> found;
    for (const auto& r : _requests)
        if (r.path == path) found.append(r);
    return found;
}

bool FakeQsvServer::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}

QByteArray FakeQsvServer::profileImageBase64() {
    static const QByteArray encoded = [] {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png.toBase64();
    }();
    return encoded;
}

bool FakeQsvServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    RecordedRequest r;
    const QString method =
        QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method())))
            .toUpper();
    r.method = method;
    const QUrl url = request.url();
    r.path = url.path(QUrl::FullyEncoded);
    if (r.path.startsWith(QLatin1Char('/'))) r.path.remove(0, 1);
    r.target = r.path;
    if (url.hasQuery()) r.target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    r.query = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& h : request.headers()) {
        for (const char* kept : kKeptHeaders)
            if (h.first.compare(kept, Qt::CaseInsensitive) == 0)
                r.headers.insert(QString::fromLatin1(kept), QString::fromUtf8(h.second));
    }
    r.verb = r.hasHeader(QStringLiteral("X-HTTP-Method-Override")) ? r.header(QStringLiteral("X-HTTP-Method-Override")).toUpper()
                                                                    : r.method;
    r.body = request.body();
    _requests.append(r);

    const FakeReply reply = replyFor(r);
    Q_EMIT requestReceived(r);

    QPointer<QTcpSocket> guard(socket);
    if (reply.delayMs > 0) {
        // Real time on purpose: the server is a peer outside the client, whose clock may be virtual.
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard) answer(guard, reply);
        });
    } else {
        answer(socket, reply);
    }
    return true;
}

void FakeQsvServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) { socket->abort(); }

void FakeQsvServer::answer(QTcpSocket* socket, const FakeReply& reply) {
    if (reply.drop) {
        if (reply.dropKind == FakeReply::Drop::Close) {
            socket->disconnectFromHost();
            return;
        }
        if (reply.dropKind == FakeReply::Drop::Reset) {
            // A zero linger time makes the kernel answer the close with RST instead of FIN.
            const qintptr fd = socket->socketDescriptor();
            if (fd >= 0) {
                const struct linger now {1, 0};
                ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
        }
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    out += reply.body;
    socket->write(out);
}

FakeReply FakeQsvServer::replyFor(const RecordedRequest& request) {
    for (const QString& key : {request.path, QStringLiteral("*")}) {
        auto q = _queued.find(key);
        if (q != _queued.end() && !q->isEmpty()) return q->takeFirst();
    }
    for (const QString& key : {request.path, QStringLiteral("*")}) {
        auto s = _standing.constFind(key);
        if (s != _standing.constEnd()) return *s;
    }
    return defaultReply(request);
}

FakeReply FakeQsvServer::defaultReply(const RecordedRequest& request) {
    const QString& v = request.verb;
    const QString& p = request.path;
    const QString uid = _session.userId;
    const bool get = v == QLatin1String("GET");
    const bool post = v == QLatin1String("POST");
    const bool put = v == QLatin1String("PUT");
    const bool del = v == QLatin1String("DELETE");
    auto match = [&](const char* pattern) {
        return QRegularExpression(QStringLiteral("^%1$").arg(QLatin1String(pattern))).match(p).hasMatch();
    };
    const FakeReply empty = FakeReply::json(QByteArray());

    // Session, push and service.
    if (post && p == QLatin1String("clientsession")) {
        ++_sessionsCreated;
        QJsonObject s{{"SessionID", QString(_session.sessionIdPrefix + QString::number(_sessionsCreated))},
                      {"UserID", _session.userId},
                      {"GcmProjectID", _session.gcmProjectId},
                      {"DialPlanCulture", _session.dialPlanCulture},
                      {"RequiresGcmTokenUpdate", _session.requiresGcmTokenUpdate},
                      {"ServerCapabilities", QJsonArray{"SipCallControl", "Chat"}}};
        if (_session.serverAliases) s.insert("ServerAliases", QJsonArray::fromStringList(*_session.serverAliases));
        if (_session.serverVersion) s.insert("ServerVersion", *_session.serverVersion);
        return FakeReply::json(jsonText(s));
    }
    if (get && p == QLatin1String("helloworld")) return FakeReply::json(jsonText(QJsonValue("Hello World")));
    if (post && p == QLatin1String("pushnotifications/register")) return FakeReply::json("true");
    if (put && (p == QLatin1String("pushnotifications/refreshbadge") || p == QLatin1String("diagnostics/logs") ||
                p == QLatin1String("profileimage") || match("user/[^/]+/mobileDiagnostics")))
        return empty;
    if (get && p == QLatin1String("siteinfo"))
        return FakeReply::json(jsonText(QJsonObject{{"LicenceID", "LIC-0001"}, {"SiteID", "SITE-01"}, {"Version", "5.2.1.0"}}));

    // User and preferences.
    if (get && match("user/[^/]+/profileimage")) return FakeReply::text(profileImageBase64());
    if (get && match("user/[^/]+/preferences")) return FakeReply::json(jsonText(userPreferences()));
    if (put && match("user/[^/]+/preferences")) return empty;
    if (get && match("user/[^/]+/contactdetails"))
        return FakeReply::json(jsonText(contact("a1b2c3d4-0000-0000-0000-000000000001", "Sam Sample", 0, "dir-company")));
    if (get && match("user/[^/]+/callhistory")) return FakeReply::json(jsonText(callHistory()));
    if (put && match("user/[^/]+/presenceprofile")) return empty;
    if (get && match("user/[^/]+")) return FakeReply::json(jsonText(user(QUrl::fromPercentEncoding(p.mid(5).toUtf8()))));
    if (put && match("user/[^/]+")) return empty;  // lastSeenRecID

    // Presence profiles and do-not-disturb messages.
    if (get && p == QLatin1String("presenceprofile"))
        return FakeReply::json(jsonText(QJsonArray{presenceProfile("p-available", "Available", uid),
                                                   presenceProfile("p-meeting", "In a meeting", uid)}));
    if (get && p == QLatin1String("presenceprofile/isInSync")) return FakeReply::json("true");
    if (get && match("presenceprofile/[^/]+"))
        return FakeReply::json(jsonText(presenceProfile("p-meeting", "In a meeting", uid)));
    if (post && p == QLatin1String("presenceprofile")) return FakeReply::json(jsonText(QJsonValue("p-new")));
    if (put && match("presenceprofile/[^/]+")) return FakeReply::json(jsonText(QJsonValue(p.mid(16))));
    if (del && match("presenceprofile/[^/]+")) return empty;
    if (get && p == QLatin1String("dndmessages"))
        return FakeReply::json(jsonText(QJsonArray{QJsonObject{{"Number", "1"}, {"Name", "In a meeting"}},
                                                   QJsonObject{{"Number", "2"}, {"Name", "On holiday"}}}));

    // Directories and contacts.
    if (get && p == QLatin1String("users"))
        return FakeReply::json(jsonText(QJsonArray{contact("a1b2c3d4-0000-0000-0000-000000000001", "Sam Sample", 0, "(site)"),
                                                   contact("a1b2c3d4-0000-0000-0000-000000000002", "Jo Other", 2, "(site)")}));
    if (get && p == QLatin1String("directory/contacts"))
        return FakeReply::json(jsonText(QJsonArray{contact("a1b2c3d4-0000-0000-0000-000000000001", "Sam Sample", 0, "dir-company")}));
    if (get && match("directory/contacts/[0-9]+"))
        return FakeReply::json(jsonText(QJsonObject{{"Id", p.mid(19).toInt()}, {"Name", "Pat Personal"},
                                                    {"DirectoryID", "dir-personal"}, {"IsVip", false}, {"VipText", ""},
                                                    {"Field1", "Firm"}, {"Number1", "01632960777"}}));
    if ((put && match("directory/contacts/[0-9]+")) || (post && p == QLatin1String("directory/contacts")) ||
        (del && match("directory/[^/]+/contacts/[0-9]+")))
        return empty;
    if (get && match("directory/[^/]+/items"))
        return FakeReply::json(jsonText(QJsonArray{contact("a1b2c3d4-0000-0000-0000-000000000001", "Sam Sample", 0, "dir-company"),
                                                   contact("a1b2c3d4-0000-0000-0000-000000000002", "Jo Other", 1, "dir-company")}));
    if ((post || del) && match("directory/[^/]+/items")) return empty;

    // Call-back dialling.
    if (put && p == QLatin1String("linkaro/call")) return empty;

    // Chat.
    if (get && p == QLatin1String("chat/conversation"))
        return FakeReply::json(jsonText(QJsonArray{conversation("c-1"), conversation("c-2")}));
    if (get && p == QLatin1String("chat/conversation/id")) return FakeReply::json(jsonText(QJsonValue("c-1")));
    if (get && match("chat/conversation/[^/]+/messages")) return FakeReply::json(jsonText(messages(uid)));
    if (post && match("chat/conversation/[^/]+/messages")) return empty;
    if (put && match("chat/conversation/[^/]+/readmessages")) return empty;
    if (get && match("chat/conversation/[^/]+")) return FakeReply::json(jsonText(conversation("c-1")));
    if (del && match("chat/conversation/[^/]+")) return empty;

    // Softphone call control.
    if ((post || put) && match("callcontrol/sip/.+")) return empty;

    return FakeReply::withStatus(404);
}

} // namespace support
