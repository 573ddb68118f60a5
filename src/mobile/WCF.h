#pragma once

#include "IQSVServiceMonitorDelegate.h"
#include "WcfAsyncToken.h"
#include "dto/ClientException.h"
#include "platform/events/EventDispatcher.h"
#include "platform/net/FaultEvent.h"
#include "platform/net/ResultEvent.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class ClientSession;
struct CertificateException;
class WcfClient;

// The single client of the QSV server's REST service. Every request of the system goes through
// Send, which the endpoint operations below use; the replies reach the responders that callers
// attach to the returned token. WCF keeps the session, follows the reachability monitors'
// reports to choose its active host, turns faults into texts and reports communication errors.
//
// Events: "SessionCreated" (plain) after every session reply taken over; "CommunicationError"
// (ErrorEvent) with the text to show; ConnectionEvent "ServerChanged" when the active host flips.
class WCF : public QObject, public platform::EventDispatcher, public IQSVServiceMonitorDelegate {
    Q_OBJECT
    Q_PROPERTY(QString LastError READ LastError WRITE setLastError NOTIFY LastErrorChanged)

public:
    static constexpr const char SESSION_CREATED[] = "SessionCreated";
    static constexpr const char COMMUNICATION_ERROR[] = "CommunicationError";
    static constexpr const char CERTIFICATE_ERROR_TEXT[] =
        "Error contacting server. This is probably due to an invalid or untrusted SSL certificate.";

    using Token = std::shared_ptr<WcfAsyncToken>;
    using Body = std::optional<QByteArray>;

    static WCF& Instance();
    // Forgets the instance and everything it holds, as a new process would. Tests only.
    static void resetInstance();

    // Pieces that live with other classes (certificate trust, reachability, push, Main's image
    // cache). Each hook may stay empty; what WCF does without it is said beside it.
    struct Hooks {
        // Android trust prompt. Without it a certificate fault is an ordinary fault for the caller.
        std::function<void(const CertificateException&)> openTrustPrompt;
        // iOS certificate page prompt for a host. Without it only LastError is set.
        std::function<void(const QString& host)> openCertificatePrompt;
        // iOS: the TCP connect test of both hosts; calls back once with whether a host accepted.
        // Without it the probe counts as failed.
        std::function<void(std::function<void(bool success)> completed)> startReachabilityProbe;
        // Builds and starts the reachability monitor of one host (0 = Host, 1 = RemoteHost).
        // Without it no monitor is made and the active host changes only through serviceState.
        std::function<std::shared_ptr<QSVServiceMonitor>(int identifier, const QString& url,
                                                         IQSVServiceMonitorDelegate* delegate)>
            createMonitor;
        // The push handler's share of a session reply: the sender id, then the session.
        std::function<void(const QString& gcmProjectId, ClientSession& session)> sessionToPushHandler;
        // Empties Main's image cache.
        std::function<void()> emptyImageCache;
    };
    static Hooks& hooks();

    // ---- static operations ----
    static bool IsConnected();
    static bool HandleError(const platform::net::FaultEvent& fault, bool fromTransport = false);
    static std::shared_ptr<ClientException> GetClientException(const platform::net::FaultEvent& fault);
    static void RaiseError(const QString& text);
    // A relative address: each argument percent-encoded (null as empty text) into {0}, {1}, ...
    static QString ComposeUri(const QString& uriTemplate, const QStringList& arguments);
    template <typename... Args>
    static QString ComposeUri(const QString& uriTemplate, const Args&... arguments) {
        return ComposeUri(uriTemplate, QStringList{uriArgument(arguments)...});
    }
    static QString uriArgument(const QString& v) { return v; }
    static QString uriArgument(const char* v) { return v ? QString::fromUtf8(v) : QString(); }
    static QString uriArgument(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString uriArgument(double v);
    template <typename T>
        requires std::is_integral_v<T>
    static QString uriArgument(T v) {
        return QString::number(v);
    }

    static bool certTrustRequested;

    // ---- state ----
    QString LastError() const { return _lastError; }
    void setLastError(const QString& text);
    QString SessionID() const { return _sessionID; }
    void setSessionID(const QString& id) { _sessionID = id; }
    QString UserID() const { return _userID; }
    void setUserID(const QString& id) { _userID = id; }
    QString CurrentHost() const { return _currentHost; }
    QString DialPlanCulture() const { return _dialPlanCulture; }
    const ClientSession* SessionData() const { return _sessionData.get(); }
    bool HasBeenConnected() const;
    void setHasBeenConnected(bool connected);
    // Whether a session was ever made with what is stored: every session keeps its user id in the
    // application store, and the store is emptied when the user or the server changes.
    static bool HasHadSession();
    // The HTTP client built by the last initialise with a host, or null.
    WcfClient* client() const { return _client.get(); }

    // ---- operations ----
    void initialise(const QString& host = QString());
    // Ends what the client holds of the signed-in user: the session and user ids, the session's
    // facts, the HTTP client with its credentials and the credentials handed to the transport.
    // Nothing more is sent until the next initialise with a host.
    void endSession();
    Token Send(const QString& relativeUrl, const QString& verb = QStringLiteral("GET"), const Body& body = std::nullopt,
               const QString& contentType = QStringLiteral("application/json"), bool requiresSession = true);
    void serviceState(int identifier, bool isUp, QSVServiceMonitor* monitor) override;

    // Session, push and service.
    void CreateSession();
    Token HelloWorld();
    Token RegisterPushToken(const QString& registration);
    Token RefreshBadgeNotification();
    Token SetMobileDiagnostics(bool enabled);
    Token SendLogFile(const QByteArray& zip);
    Token GetSiteInfo();
    // User and preferences.
    Token GetUser(const QString& userId, const QString& expand = QString());
    Token GetUserPreferences(const QString& userId);
    Token SetUserPreferences(const QString& userId, const QVariant& preferences);
    Token SetUserProfileImage(const QString& userId, const QByteArray& image);
    // Presence profiles and do-not-disturb messages.
    Token SetPresenceProfile(const QString& profileId, const QString& additionalInfo = QString(),
                             const QString& dndMessage = QString(), const QString& forwardDest = QString());
    Token GetPresenceProfilesForUser();
    Token GetIsPresenceProfileInSync();
    Token GetPresenceProfile(const QString& profileId);
    Token SavePresenceProfile(const QVariant& profile);
    Token DeletePresenceProfile(const QString& profileId);
    Token GetDndMessageList();
    // Directories and contacts.
    Token GetDirectoryItems(const QString& directoryId);
    Token GetAllUserItems();
    Token AddToDirectory(const QString& directoryId, const QVariant& contact);
    Token RemoveFromDirectory(const QString& directoryId, const QVariant& contact);
    Token GetUserContact(const QString& userId);
    Token SearchContacts(const QString& searchText);
    Token GetContactRecord(int recordId);
    Token UpdateContactRecord(const QVariant& record);
    Token CreateContactRecord(const QVariant& record);
    Token DeleteContactRecord(const QVariant& record);
    // Call history and call-back dialling.
    Token GetCallHistory(int page = 1);
    Token SetLastSeenRecID(double recordId);
    Token MakeLinkaroCall(const QString& number, const QString& destinationType, const QString& mailbox = QStringLiteral(""));
    // Chat.
    Token GetChatList();
    Token GetChatByID(const QString& conversationId);
    Token GetChatID(const QString& otherUserId);
    Token GetMessagesForConversation(const QString& conversationId, const QString& dateFrom);
    Token MarkChatItemsAsRead(const QString& conversationId, const QString& dateTo);
    Token SendChatMessage(const QString& conversationId, const QVariant& message);
    Token HideChatConversation(const QString& conversationId);
    // The operations above that take a record take it in a QVariant (a gadget record by value,
    // a QObject record by pointer); these take the record itself.
    template <typename R>
        requires(!std::is_same_v<std::decay_t<R>, QVariant>)
    Token SetUserPreferences(const QString& userId, const R& preferences) {
        return SetUserPreferences(userId, QVariant::fromValue(preferences));
    }
    template <typename R>
        requires(!std::is_same_v<std::decay_t<R>, QVariant>)
    Token SavePresenceProfile(const R& profile) {
        return SavePresenceProfile(QVariant::fromValue(profile));
    }
    template <typename R>
        requires(!std::is_same_v<std::decay_t<R>, QVariant>)
    Token AddToDirectory(const QString& directoryId, const R& contact) {
        return AddToDirectory(directoryId, QVariant::fromValue(contact));
    }
    template <typename R>
        requires(!std::is_same_v<std::decay_t<R>, QVariant>)
    Token RemoveFromDirectory(const QString& directoryId, const R& contact) {
        return RemoveFromDirectory(directoryId, QVariant::fromValue(contact));
    }
    template <typename R>
        requires(!std::is_same_v<std::decay_t<R>, QVariant>)
    Token UpdateContactRecord(const R& record) {
        return UpdateContactRecord(QVariant::fromValue(record));
    }
    template <typename R>
        requires(!std::is_same_v<std::decay_t<R>, QVariant>)
    Token CreateContactRecord(const R& record) {
        return CreateContactRecord(QVariant::fromValue(record));
    }
    template <typename R>
        requires(!std::is_same_v<std::decay_t<R>, QVariant>)
    Token DeleteContactRecord(const R& record) {
        return DeleteContactRecord(QVariant::fromValue(record));
    }
    template <typename R>
        requires(!std::is_same_v<std::decay_t<R>, QVariant>)
    Token SendChatMessage(const QString& conversationId, const R& message) {
        return SendChatMessage(conversationId, QVariant::fromValue(message));
    }

    // Softphone call control.
    Token Sip_Call(const QString& number);
    Token Sip_HangUp(const QString& callId);
    Token Sip_Accept(const QString& callId);
    Token Sip_Reject(const QString& callId);
    Token Sip_Hold(const QString& callId);
    Token Sip_Retrieve(const QString& callId);
    Token Sip_TransferAnnounced(const QString& callId, const QString& enquiryCallId);
    Token Sip_TransferBlind(const QString& callId, const QString& number);
    Token Sip_SendDigits(const QString& digits);
    Token Sip_SetFailoverDevice(const QString& device);
    Token Sip_HandOff(const QString& device);

Q_SIGNALS:
    void LastErrorChanged();

private:
    WCF();
    ~WCF() override;

    void startMonitors();
    void onSessionResult(const platform::net::ResultEvent& event);
    void onSessionFault(const platform::net::FaultEvent& event);
    void openTrustPrompt(const CertificateException& certificate);
    void startReachabilityProbe();
    void pruneRetiredClients();
    Token post(const QString& relativeUrl, const Body& body = std::nullopt);

    QString _lastError;
    QString _sessionID;
    QString _userID;
    QString _currentHost;
    QString _dialPlanCulture = QStringLiteral("en-US");
    std::unique_ptr<ClientSession> _sessionData;
    bool _isInitialised = false;
    std::unique_ptr<WcfClient> _client;
    // Clients replaced by initialise, kept until their last request has been answered.
    std::vector<std::unique_ptr<WcfClient>> _retiredClients;
    std::shared_ptr<QSVServiceMonitor> _localHostMonitor;
    std::shared_ptr<QSVServiceMonitor> _remoteHostMonitor;
    bool _serverStates[2] = {false, false};
    int _activeServer = -1;
};
