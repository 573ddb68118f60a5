#pragma once

#include "AppliedPresence.h"
#include "LogUpload.h"
#include "RecordedRequest.h"
#include "Reply.h"
#include "SessionSettings.h"
#include "SoftphoneRegistrar.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace qsvsim {

class CallControl;

// The simulated company behind the server: the signed-in user with their devices, profiles,
// voicemail and preferences, the colleagues, the directories, the call history and the chats.
// It starts from a seed (the JSON of tools/qsv-sim/data) and is changed by the client's requests
// and by the simulator's own events, for as long as the process runs; every reply is made from
// the current state in the record shapes the real server sends.
class Company : public SoftphoneRegistrar {
public:
    explicit Company(const QJsonObject& seed);

    // Reads a seed file; on failure returns nothing and says why in error.
    static std::optional<QJsonObject> loadSeed(const QString& path, QString* error = nullptr);

    SessionSettings& session() { return _session; }
    int sessionsCreated() const { return _sessionsCreated; }

    // The reply to one request; status 404 for what the server has no resource for.
    Reply answer(const RecordedRequest& request);

    // Forgiving: a request about an id the company does not know is answered as if it knew it
    // (a read gets the first record of that kind under the asked id, a change succeeds and
    // changes nothing), for tests that care about what the client sends, not about whom.
    void setForgiving(bool on);

    // The service the call-control requests drive (the media gateway); without one they are
    // answered and change nothing.
    void setCallControl(CallControl* control);

    // When set, every picture is this one (Base64 text), whoever it is of.
    void setFixedPicture(const QByteArray& base64);
    // The other accounts of the site (the seed's "otherAccounts": each the members of a seed that
    // differ from this one's, its own credentials among them). A request signed in as one of them
    // is answered by that account's own view of the company.
    Company* otherAccount(const QString& userName) const;
    // A softphone registers with a session of this account (or of another account of the site)
    // and as one of that user's own softphone endpoints.
    bool mayRegister(const QString& sessionId, const QString& extension) const override;

    // The company's own events, as the people and devices around the user cause them.
    // Each returns false (or an empty id) when the colleague is not one of the company's.
    QString colleagueSends(const QString& colleagueId, const QString& text);  // conversation id
    bool missedCallFrom(const QString& colleagueId);
    int newVoicemail();  // the mailbox's new count
    // Adds count older calls below the history (seen already); returns the history's length.
    int addGeneratedHistory(int count);
    bool setOwnPresence(const QString& profileId, const QString& info);
    bool setColleagueStatus(const QString& colleagueId, int status, const QString& presenceName);
    // Adds (or replaces) a read-only directory of count generated entries, for scrolling and benches.
    void addGeneratedDirectory(const QString& id, const QString& name, int count);

    // The diagnostics uploads taken (refused ones are not kept).
    const LogUpload& logUpload() const { return _logUpload; }

    // State as the client would read it back, for tests and the push timeline.
    QJsonObject userRecord() const;
    QJsonArray conversations() const;
    QStringList colleagueIds() const;
    QString colleagueName(const QString& id) const;
    QString presenceId() const { return _presenceId; }
    QString presenceInfo() const { return _presenceInfo; }
    // The presence applied with its prompts' values, and the sync check's answers.
    AppliedPresence& appliedPresence() { return _appliedPresence; }
    QByteArray pushRegistration() const { return _pushRegistration; }
    // The user's server-side preferences record as kept (a test may seed it), and the photo last
    // uploaded (empty before any).
    QJsonObject& preferences() { return _preferences; }
    QByteArray uploadedPicture() const { return _uploadedPicture; }
    int missedCallCount() const;
    int unreadMessageCount() const;
    int voicemailCount() const;

private:
    struct Directory {
        QJsonObject record;  // DirectorySummary members without RecordCount
        QString kind;        // "company", "favourites" or "personal"
        QStringList items;   // colleague ids (company, favourites) or record ids (favourites)
        QJsonArray entries;  // the entries themselves ("generated")
    };
    struct Conversation {
        QJsonObject record;  // ID, OtherUserID, OtherUserName
        QList<QJsonObject> messages;  // ChatMessage members plus "_ms" and "_read"
        bool hidden = false;
    };

    bool authorised(const RecordedRequest& request) const;
    Reply strictAnswer(const RecordedRequest& request, const QString& op, const QStringList& args);
    Reply callControl(const RecordedRequest& request, const QString& op, const QStringList& args);
    Reply forgive(const RecordedRequest& request, const QString& op, const QStringList& args);
    QJsonObject colleague(const QString& id) const;
    QJsonObject personalRecord(const QString& id) const;
    QJsonObject summaryOf(const QString& key, const QString& directoryId) const;
    QJsonArray itemsOf(const Directory& directory) const;
    Directory* directory(const QString& id);
    Directory* directoryOfKind(const QString& kind);
    QJsonObject profile(const QString& id) const;
    QJsonObject conversationRecord(const Conversation& c) const;
    Conversation* conversation(const QString& id);
    Conversation& conversationWith(const QString& otherUserId);
    QJsonArray searchContacts(const QString& text, int max) const;
    QJsonArray callHistoryPage(int page, int pageSize) const;
    QByteArray picture(const QString& userId, int size) const;
    QString nextId(const QString& prefix);
    void addCall(QJsonObject call);

    SessionSettings _session;
    int _sessionsCreated = 0;
    QSet<QString> _sessionIds;  // every session opened for this account
    std::optional<QPair<QString, QString>> _credentials;
    QJsonObject _site;
    QJsonObject _user;
    QString _presenceId;
    QString _presenceInfo;
    QJsonValue _dndNumber;
    QList<QJsonObject> _profiles;
    QJsonArray _dndMessages;
    QJsonObject _preferences;
    QList<Directory> _directories;
    QList<QJsonObject> _colleagues;
    QList<QJsonObject> _records;
    QHash<QString, QJsonObject> _generated;  // the generated directories' entries by ID
    QList<QJsonObject> _history;
    mutable QList<qsizetype> _historyOrder;  // _history newest first, while it is unchanged
    QList<Conversation> _conversations;
    QJsonArray _voicemails;
    double _lastSeenRecId = 0;
    std::optional<int> _seedMissed;
    std::optional<int> _seedUnread;
    QByteArray _uploadedPicture;
    LogUpload _logUpload;
    QByteArray _fixedPicture;
    QByteArray _pushRegistration;
    int _nextId = 1;
    bool _forgiving = false;
    CallControl* _callControl = nullptr;
    std::vector<std::unique_ptr<Company>> _otherAccounts;
    AppliedPresence _appliedPresence;
};

} // namespace qsvsim
