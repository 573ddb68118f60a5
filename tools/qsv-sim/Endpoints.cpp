/*
 * Turns a verb and path into an operation name plus the path's variable segments. The rows of
 * kRows are compiled once into anchored regular expressions, and identify() tries them from the
 * top, so the first row that fits decides. names() reads the same rows, which keeps the list of
 * operations and the matching in step. A new resource needs only a new row, placed above any
 * variable row that would also match it.
 */
#include "Endpoints.h"

#include <QList>
#include <QRegularExpression>
#include <QUrl>

namespace qsvsim {

namespace {

struct Row {
    const char* verb;
    const char* pattern;  // "{}" stands for one variable segment, "{*}" for the rest of the path
    const char* name;
};

// Fixed addresses come before the variable ones that would also match them.
const Row kRows[] = {
    {"POST", "clientsession", "CreateSession"},
    {"GET", "helloworld", "HelloWorld"},
    {"POST", "pushnotifications/register", "RegisterPushToken"},
    {"PUT", "pushnotifications/refreshbadge", "RefreshBadgeNotification"},
    {"PUT", "user/{}/mobileDiagnostics", "SetMobileDiagnostics"},
    {"PUT", "diagnostics/logs", "SendLogFile"},
    {"GET", "siteinfo", "GetSiteInfo"},
    {"GET", "user/{}/profileimage", "GetProfileImage"},
    {"GET", "user/{}/preferences", "GetUserPreferences"},
    {"PUT", "user/{}/preferences", "SetUserPreferences"},
    {"PUT", "profileimage", "SetUserProfileImage"},
    {"PUT", "user/{}/presenceprofile", "SetPresenceProfile"},
    {"GET", "user/{}/contactdetails", "GetUserContact"},
    {"GET", "user/{}/callhistory", "GetCallHistory"},
    {"GET", "user/{}", "GetUser"},
    {"PUT", "user/{}", "SetLastSeenRecID"},
    {"GET", "presenceprofile", "GetPresenceProfilesForUser"},
    {"GET", "presenceprofile/isInSync", "GetIsPresenceProfileInSync"},
    {"GET", "presenceprofile/{}", "GetPresenceProfile"},
    {"POST", "presenceprofile", "SavePresenceProfile"},
    {"PUT", "presenceprofile/{}", "SavePresenceProfile"},
    {"DELETE", "presenceprofile/{}", "DeletePresenceProfile"},
    {"GET", "dndmessages", "GetDndMessageList"},
    {"GET", "users", "GetAllUserItems"},
    {"GET", "directory/contacts", "SearchContacts"},
    {"GET", "directory/contacts/{}", "GetContactRecord"},
    {"PUT", "directory/contacts/{}", "UpdateContactRecord"},
    {"POST", "directory/contacts", "CreateContactRecord"},
    {"DELETE", "directory/{}/contacts/{}", "DeleteContactRecord"},
    {"GET", "directory/{}/items", "GetDirectoryItems"},
    {"POST", "directory/{}/items", "AddToDirectory"},
    {"DELETE", "directory/{}/items", "RemoveFromDirectory"},
    {"PUT", "linkaro/call", "MakeLinkaroCall"},
    {"GET", "chat/conversation", "GetChatList"},
    {"GET", "chat/conversation/id", "GetChatID"},
    {"GET", "chat/conversation/{}/messages", "GetMessagesForConversation"},
    {"POST", "chat/conversation/{}/messages", "SendChatMessage"},
    {"PUT", "chat/conversation/{}/readmessages", "MarkChatItemsAsRead"},
    {"GET", "chat/conversation/{}", "GetChatByID"},
    {"DELETE", "chat/conversation/{}", "HideChatConversation"},
    {"POST", "callcontrol/sip/call", "Sip_Call"},
    {"POST", "callcontrol/sip/senddigits", "Sip_SendDigits"},
    {"PUT", "callcontrol/sip/failoverdevice", "Sip_SetFailoverDevice"},
    {"POST", "callcontrol/sip/handoff", "Sip_HandOff"},
    {"POST", "callcontrol/sip/{}/hangup", "Sip_HangUp"},
    {"POST", "callcontrol/sip/{}/accept", "Sip_Accept"},
    {"POST", "callcontrol/sip/{}/reject", "Sip_Reject"},
    {"POST", "callcontrol/sip/{}/hold", "Sip_Hold"},
    {"POST", "callcontrol/sip/{}/retrieve", "Sip_Retrieve"},
    {"POST", "callcontrol/sip/{}/transferannounced", "Sip_TransferAnnounced"},
    {"POST", "callcontrol/sip/{}/transferblind", "Sip_TransferBlind"},
};

// A Row made ready for matching: each "{}" of the pattern has become a capture group, so the
// captures come out in path order.
struct CompiledRow {
    QString verb;
    QRegularExpression pattern;
    QString name;
};

// Compiled on the first call and kept for the life of the process. The order of kRows is preserved
// because identify() depends on it: "presenceprofile/isInSync" must be tried before
// "presenceprofile/{}", which would take "isInSync" for an id.
const QList<CompiledRow>& table() {
    static const QList<CompiledRow> rows = [] {
        QList<CompiledRow> out;
        for (const Row& row : kRows) {
            // Escaping makes the literal parts match themselves, but it also turns "{}" into
            // "\{\}", which is why the next step searches for the escaped form. The group takes at
            // least one character and no slash: "user/{}/preferences" matches
            // "user/42/preferences" and captures "42", but matches neither "user//preferences" nor
            // "user/4/2/preferences".
            QString re = QRegularExpression::escape(QString::fromLatin1(row.pattern));
            re.replace(QStringLiteral("\\{\\}"), QStringLiteral("([^/]+)"));
            // Without the anchors the GET row "presenceprofile" would also claim
            // "presenceprofile/isInSync", which stands below it.
            out.append({QString::fromLatin1(row.verb), QRegularExpression(QLatin1Char('^') + re + QLatin1Char('$')),
                        QString::fromLatin1(row.name)});
        }
        return out;
    }();
    return rows;
}

} // namespace

// Verb and path are compared case-sensitively. When no row fits, the result has an empty name and
// no args.
Endpoints::Match Endpoints::identify(const QString& verb, const QString& path) {
    for (const CompiledRow& row : table()) {
        if (row.verb != verb) continue;
        const QRegularExpressionMatch m = row.pattern.match(path);
        if (!m.hasMatch()) continue;
        Match found{row.name, {}};
        // Group 0 is the whole match, so arguments start at 1; a row without "{}" has no further
        // groups and yields none. Decoding comes after matching so that an encoded slash stays
        // inside its segment: "a%2Fb" is captured as one argument and becomes "a/b".
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            found.args.append(QUrl::fromPercentEncoding(m.captured(i).toUtf8()));
        return found;
    }
    return {};
}

// Keeps the order of kRows and lists a name once even if several rows share it, as
// SavePresenceProfile does for POST and PUT.
const QStringList& Endpoints::names() {
    static const QStringList all = [] {
        QStringList out;
        for (const Row& row : kRows)
            if (!out.contains(QString::fromLatin1(row.name))) out.append(QString::fromLatin1(row.name));
        return out;
    }();
    return all;
}

} // namespace qsvsim
