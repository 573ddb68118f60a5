/*
 * Pins down the HTTP requests the client produces: address, verb, body and content type, for many
 * calls of its server interface. Two tables hold a deferred call beside the request expected from
 * it; a loop clears the recorded requests, makes the call, waits for its outcome and compares the
 * single request that left. The small record types at the top stand for application data, and
 * their declared properties decide which JSON members are written. Two further tests cover
 * replies, which are handed on as raw JSON text, and the address builder on its own.
 */
#include "WcfFixture.h"
#include "support/PictureFiles.h"

#include <QJsonDocument>
#include <functional>

// Records with the members the server reads, declared the way the client's records are.
struct TestContact {
    // The macro gives a plain value type the property reflection that the body writer needs,
    // without making it a QObject. A member without a Q_PROPERTY line is invisible to that
    // reflection, so a new field needs one too.
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Type MEMBER Type)
public:
    // Directory calls do not send this record whole: they take this as ItemKey and Type as
    // ItemType, whereas chat and preferences calls send all three members under their own names.
    QString ID;
    QString Name;
    int Type = 0;
};

struct TestContactRecord {
    // The class info names a property to leave out of the body. Draft is declared like the others,
    // so without this entry it would be sent.
    Q_GADGET
    Q_CLASSINFO("Transient", "Draft")
    Q_PROPERTY(int Id MEMBER Id)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString DirectoryID MEMBER DirectoryID)
    Q_PROPERTY(QString Draft MEMBER Draft)
public:
    // The number goes into the address on update and delete, and it is also written in the body on
    // create, where it is 0.
    int Id = 0;
    QString Name;
    QString DirectoryID;
    // Given the text "not sent" in one test, so that it would stand out in the body if the
    // exclusion failed.
    QString Draft;
};

// A profile is a QObject and cannot be copied, so it is passed to the client by pointer, unlike
// the two records above. It must therefore live until the call has read it.
class TestProfile : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName NOTIFY NameChanged)
    Q_PROPERTY(QString __type READ typeHint CONSTANT)
    Q_PROPERTY(QString Id READ Id WRITE setId NOTIFY IdChanged)
public:
    QString Name() const { return _name; }
    // Emits even when the value is unchanged; callers that need change detection would have to
    // compare first.
    void setName(const QString& v) { _name = v; Q_EMIT NameChanged(); }
    QString Id() const { return _id; }
    void setId(const QString& v) { _id = v; Q_EMIT IdChanged(); }
    // Written to the body as "__type". It is declared second, yet the tests require it to come
    // first in the JSON, so its place there does not follow declaration order.
    QString typeHint() const { return QStringLiteral("PresenceProfile:Veltro"); }
Q_SIGNALS:
    void NameChanged();
    void IdChanged();
private:
    QString _name;
    // Stays null until setId is called. Saving then sends a POST with "Id":null, whereas a profile
    // with an id goes out as a PUT to an address that contains it.
    QString _id;
};

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class WcfEndpointTest : public WcfFixture {};

// One representative call of each endpoint family, and the calls whose addresses have a rule
// of their own, each with the exact relative address, verb, body and content type that leaves.
TEST_F(WcfEndpointTest, EachFamilySendsItsExactAddressAndBody) {
    openSession();
    // Read after the session is open, because the expected addresses contain the signed-in user's
    // id.
    const QString u = wcf().UserID();
    // Encoded once and used both as the argument and as the expected body, so the comparison is
    // byte for byte.
    const QByteArray photo = support::pictures::encoded(support::pictures::blocks(16, 16, 8));
    struct Case {
        const char* name;
        // The call is stored, not made, so that the loop can clear the request list just before
        // each one.
        std::function<WCF::Token()> call;
        QString verb;
        QString target;
        QByteArray body;
        // Applies to every row that does not say otherwise, including GET calls with no body; the
        // log file and the photo override it.
        QString contentType = QStringLiteral("application/json");
        // The simulator checks what some bodies hold; a made-up archive is refused, though sent as given.
        bool answered = true;
    };
    // Arguments are percent-encoded one by one, so a slash inside an id does not split the path:
    // "p/1" gives presenceprofile/p%2F1. In the query, "+44 7700 900123" becomes
    // %2B44%207700%20900123, since a bare plus could be read as a space. Brackets and asterisks
    // stay as they are, as in "(site)" and "*97". An argument left out still sends its key with an
    // empty value, as in "?expand=". The log archive is given with an explicit length of 7, the
    // count of its bytes.
    const QList<Case> cases{
        // Session, push and service.
        {"HelloWorld", [] { return wcf().HelloWorld(); }, "GET", "helloworld", {}},
        {"RegisterPushToken", [] { return wcf().RegisterPushToken(QStringLiteral(R"({"Token":"t"})")); }, "POST",
         "pushnotifications/register", R"({"Token":"t"})"},
        {"RefreshBadgeNotification", [] { return wcf().RefreshBadgeNotification(); }, "PUT", "pushnotifications/refreshbadge", {}},
        {"SetMobileDiagnostics", [] { return wcf().SetMobileDiagnostics(false); }, "PUT",
         "user/" + u + "/mobileDiagnostics?enabled=false", {}},
        {"SendLogFile", [] { return wcf().SendLogFile(QByteArray("PK\x03\x04zip", 7)); }, "PUT", "diagnostics/logs",
         QByteArray("PK\x03\x04zip", 7), "application/octet-stream", false},
        {"GetSiteInfo", [] { return wcf().GetSiteInfo(); }, "GET", "siteinfo", {}},
        // User and preferences.
        {"GetUser with expand",
         [u] { return wcf().GetUser(u, QStringLiteral("Directories,Presence,PresenceProfiles,PresenceProfiles.PresenceDetailState,Numbers")); },
         "GET", "user/" + u + "?expand=Directories%2CPresence%2CPresenceProfiles%2CPresenceProfiles.PresenceDetailState%2CNumbers", {}},
        {"GetUser without expand", [u] { return wcf().GetUser(u); }, "GET", "user/" + u + "?expand=", {}},
        {"GetUserPreferences", [u] { return wcf().GetUserPreferences(u); }, "GET", "user/" + u + "/preferences", {}},
        // A photo the simulated server takes: a small JPEG without metadata.
        {"SetUserProfileImage", [u, photo] { return wcf().SetUserProfileImage(u, photo); }, "PUT", "profileimage", photo,
         "application/octet-stream"},
        // Presence profiles and do-not-disturb messages.
        {"SetPresenceProfile with only an id", [] { return wcf().SetPresenceProfile(QStringLiteral("p-1")); }, "PUT",
         "user/" + u + "/presenceprofile?profileID=p-1&additionalInfo=&dndMessage=&forwardDest=", {}},
        {"SetPresenceProfile with everything",
         [] { return wcf().SetPresenceProfile(QStringLiteral("p-1"), QStringLiteral("Back at 3 (maybe)"), QStringLiteral("2"),
                                              QStringLiteral("+44 7700 900123")); },
         "PUT",
         "user/" + u +
             "/presenceprofile?profileID=p-1&additionalInfo=Back%20at%203%20(maybe)&dndMessage=2&forwardDest=%2B44%207700%20900123",
         {}},
        {"GetPresenceProfilesForUser", [] { return wcf().GetPresenceProfilesForUser(); }, "GET", "presenceprofile", {}},
        {"GetIsPresenceProfileInSync", [] { return wcf().GetIsPresenceProfileInSync(); }, "GET", "presenceprofile/isInSync", {}},
        {"GetPresenceProfile", [] { return wcf().GetPresenceProfile(QStringLiteral("p/1")); }, "GET", "presenceprofile/p%2F1", {}},
        {"DeletePresenceProfile", [] { return wcf().DeletePresenceProfile(QStringLiteral("p-1")); }, "DELETE", "presenceprofile/p-1", {}},
        {"GetDndMessageList", [] { return wcf().GetDndMessageList(); }, "GET", "dndmessages", {}},
        // Directories and contacts.
        {"GetDirectoryItems", [] { return wcf().GetDirectoryItems(QStringLiteral("(site)")); }, "GET", "directory/(site)/items", {}},
        {"GetAllUserItems", [] { return wcf().GetAllUserItems(); }, "GET", "users", {}},
        {"GetUserContact", [] { return wcf().GetUserContact(QStringLiteral("u-9")); }, "GET", "user/u-9/contactdetails", {}},
        {"SearchContacts", [] { return wcf().SearchContacts(QStringLiteral("Ann & Bo")); }, "GET",
         "directory/contacts?userid=" + u + "&search=Ann%20%26%20Bo&maxrecords=100", {}},
        {"GetContactRecord", [] { return wcf().GetContactRecord(42); }, "GET", "directory/contacts/42", {}},
        // Call history and call-back dialling.
        {"GetCallHistory", [] { return wcf().GetCallHistory(); }, "GET",
         "user/" + u + "/callhistory?recIDFrom=0&page=1&pageSize=50", {}},
        {"SetLastSeenRecID", [] { return wcf().SetLastSeenRecID(1002); }, "PUT", "user/" + u + "?lastSeenRecID=1002", {}},
        {"MakeLinkaroCall", [] { return wcf().MakeLinkaroCall(QStringLiteral("01632 960555"), QStringLiteral("0")); }, "PUT",
         "linkaro/call?number=01632%20960555&destype=0&mailbox=&returningmessage=", {}},
        // Chat.
        {"GetChatList", [] { return wcf().GetChatList(); }, "GET", "chat/conversation?userid=" + u, {}},
        {"GetChatByID", [] { return wcf().GetChatByID(QStringLiteral("c-1")); }, "GET", "chat/conversation/c-1", {}},
        {"GetChatID", [] { return wcf().GetChatID(QStringLiteral("u-9")); }, "GET",
         "chat/conversation/id?userID=" + u + "&otherUserID=u-9", {}},
        {"GetMessagesForConversation",
         [] { return wcf().GetMessagesForConversation(QStringLiteral("c-1"), QStringLiteral("2015-01-01T00:00:00.007Z")); }, "GET",
         "chat/conversation/c-1/messages?dateFrom=2015-01-01T00%3A00%3A00.007Z", {}},
        {"MarkChatItemsAsRead", [] { return wcf().MarkChatItemsAsRead(QStringLiteral("c-1"), QString()); }, "PUT",
         "chat/conversation/c-1/readmessages?dateTo=", {}},
        {"HideChatConversation", [] { return wcf().HideChatConversation(QStringLiteral("c-1")); }, "DELETE", "chat/conversation/c-1", {}},
        // Softphone call control.
        {"Sip_Call", [] { return wcf().Sip_Call(QStringLiteral("*97")); }, "POST", "callcontrol/sip/call?number=*97", {}},
        {"Sip_HangUp", [] { return wcf().Sip_HangUp(QStringLiteral("call-1")); }, "POST", "callcontrol/sip/call-1/hangup", {}},
        {"Sip_TransferAnnounced", [] { return wcf().Sip_TransferAnnounced(QStringLiteral("a"), QStringLiteral("b")); }, "POST",
         "callcontrol/sip/a/transferannounced?enquiryCallId=b", {}},
        {"Sip_TransferBlind", [] { return wcf().Sip_TransferBlind(QStringLiteral("a"), QStringLiteral("2001")); }, "POST",
         "callcontrol/sip/a/transferblind?number=2001", {}},
        {"Sip_SendDigits", [] { return wcf().Sip_SendDigits(QStringLiteral("1234#")); }, "POST",
         "callcontrol/sip/senddigits?digits=1234%23", {}},
        {"Sip_SetFailoverDevice", [] { return wcf().Sip_SetFailoverDevice(QStringLiteral("(primary)")); }, "PUT",
         "callcontrol/sip/failoverdevice?device=(primary)", {}},
        {"Sip_HandOff", [] { return wcf().Sip_HandOff(QStringLiteral("2000")); }, "POST", "callcontrol/sip/handoff?device=2000", {}},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, which would otherwise give just the shared
        // line in the loop.
        SCOPED_TRACE(c.name);
        // Without this, the requests of opening the session and of earlier rows would still be in
        // the list, and index 0 would not be this row's request.
        primary.clearRequests();
        Outcomes o;
        // Waits for the outcome before the next row starts, so replies of different rows never
        // mix.
        awaitOutcome(c.call(), o);
        // The made-up archive is refused, so that row expects no result; its request is still
        // recorded and compared below.
        EXPECT_EQ(o.results.size(), c.answered ? 1 : 0);
        // Exactly one request: none would make the indexing below invalid, and two would mean the
        // call was repeated or set off another.
        ASSERT_EQ(primary.requests().size(), 1);
        const auto& r = primary.requests()[0];
        // The relative address is compared as sent, still encoded, so a missing or doubled
        // encoding shows up.
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.verb, c.verb);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.header(QStringLiteral("Content-Type")), c.contentType);
    }
}

TEST_F(WcfEndpointTest, RecordBodiesGoOutByMemberName) {
    openSession();
    TestContact contact{QStringLiteral("a1b2"), QStringLiteral("Sam"), 3};
    // The slash in the directory id shows the difference between body and address: the update's
    // body keeps "dir/personal", while the delete's address carries dir%2Fpersonal.
    TestContactRecord record{42, QStringLiteral("Pat"), QStringLiteral("dir/personal"), QStringLiteral("not sent")};
    // An id of 0 marks a record that does not exist on the server yet; creating it uses an address
    // without a number.
    TestContactRecord fresh{0, QStringLiteral("New"), QStringLiteral("dir-personal"), {}};
    // This profile gets no id, and the second one below does, so that both branches of saving are
    // covered.
    TestProfile profile;
    profile.setName(QStringLiteral("Lunch"));
    TestProfile saved;
    saved.setName(QStringLiteral("Desk"));
    saved.setId(QStringLiteral("p-7"));
    struct Case {
        const char* name;
        std::function<WCF::Token()> call;
        QString verb;
        QString target;
        QByteArray body;
    };
    // The lambdas refer to the records above by reference, which works because they run in the
    // loop below, before this function returns. Two directory calls share one body and differ just
    // in the verb, so a delete here does carry a body.
    const QList<Case> cases{
        {"AddToDirectory", [&] { return wcf().AddToDirectory(QStringLiteral("dir-fav"), contact); }, "POST",
         "directory/dir-fav/items", R"({"DirectoryID":"dir-fav","ItemKey":"a1b2","ItemType":3})"},
        {"RemoveFromDirectory", [&] { return wcf().RemoveFromDirectory(QStringLiteral("dir-fav"), contact); }, "DELETE",
         "directory/dir-fav/items", R"({"DirectoryID":"dir-fav","ItemKey":"a1b2","ItemType":3})"},
        {"CreateContactRecord", [&] { return wcf().CreateContactRecord(fresh); }, "POST", "directory/contacts",
         R"({"Id":0,"Name":"New","DirectoryID":"dir-personal"})"},
        {"UpdateContactRecord", [&] { return wcf().UpdateContactRecord(record); }, "PUT", "directory/contacts/42",
         R"({"Id":42,"Name":"Pat","DirectoryID":"dir/personal"})"},
        {"DeleteContactRecord", [&] { return wcf().DeleteContactRecord(record); }, "DELETE",
         "directory/dir%2Fpersonal/contacts/42", {}},
        {"SavePresenceProfile without an id", [&] { return wcf().SavePresenceProfile(&profile); }, "POST", "presenceprofile",
         R"({"__type":"PresenceProfile:Veltro","Name":"Lunch","Id":null})"},
        {"SavePresenceProfile with an id", [&] { return wcf().SavePresenceProfile(&saved); }, "PUT", "presenceprofile/p-7",
         R"({"__type":"PresenceProfile:Veltro","Name":"Desk","Id":"p-7"})"},
        {"SendChatMessage", [&] { return wcf().SendChatMessage(QStringLiteral("c-1"), contact); }, "POST",
         "chat/conversation/c-1/messages", R"({"ID":"a1b2","Name":"Sam","Type":3})"},
        {"SetUserPreferences", [&] { return wcf().SetUserPreferences(QStringLiteral("u-1"), contact); }, "PUT",
         "user/u-1/preferences", R"({"ID":"a1b2","Name":"Sam","Type":3})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        primary.clearRequests();
        Outcomes o;
        awaitOutcome(c.call(), o);
        // Asserted, because the next line takes a reference to the first request.
        ASSERT_EQ(primary.requests().size(), 1);
        const auto& r = primary.requests()[0];
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.verb, c.verb);
        // An empty body is checked directly. Parsing would turn both empty and malformed text into
        // a null document, so a malformed body would pass as an empty one.
        if (c.body.isEmpty()) {
            EXPECT_TRUE(r.body.isEmpty());
        } else {
            // Member order past "__type" is the writer's; compare the parsed objects and the lead.
            EXPECT_EQ(QJsonDocument::fromJson(r.body), QJsonDocument::fromJson(c.body)) << r.body.toStdString();
            // Comparing parsed objects ignores member order, so the rule that the type comes first
            // needs a check on the raw bytes.
            if (c.body.startsWith("{\"__type\"")) {
                EXPECT_TRUE(r.body.startsWith("{\"__type\""));
            }
        }
    }
}

TEST_F(WcfEndpointTest, RepliesCarryTheServersRecordsAsText) {
    openSession();
    Outcomes history;
    awaitOutcome(wcf().GetCallHistory(), history);
    // A fault would leave the result list empty, so the count is asserted before the text is read.
    ASSERT_EQ(history.results.size(), 1);
    // The reply is a string holding a JSON array, not parsed records; turning it into records is
    // left to the caller.
    EXPECT_TRUE(history.results[0].result.startsWith(QLatin1Char('[')));
    EXPECT_TRUE(history.results[0].result.contains(QStringLiteral("\"RecID\":1002")));
    Outcomes id;
    awaitOutcome(wcf().GetChatID(QStringLiteral("u-9")), id);
    ASSERT_EQ(id.results.size(), 1);
    // The quotation marks are part of the result: a reply that is a single JSON string arrives
    // with them, and a caller must parse it before using the id.
    EXPECT_EQ(id.results[0].result, QStringLiteral("\"c-1\""));
}

TEST(WcfComposeUri, EncodesEachArgumentAndNeverTheTemplate) {
    // Text is encoded as UTF-8, so "ä" becomes the two bytes %C3%A4, the space %20 and the slash
    // %2F. A null string fills its place with nothing, and the punctuation in the last argument
    // passes unchanged.
    EXPECT_EQ(WCF::ComposeUri(QStringLiteral("a/{0}?b={1}&c={2}"), QStringLiteral("x y/ä"), QString(), QStringLiteral("-_.!~*'()")),
              QStringLiteral("a/x%20y%2F%C3%A4?b=&c=-_.!~*'()"));
    // Inserted text is not searched again: the argument "{1}" ends up as %7B1%7D and is not
    // replaced by 7. A place may be used twice, as {1} is here, and {5}, which has no argument,
    // stays in the result as written.
    EXPECT_EQ(WCF::ComposeUri(QStringLiteral("{1}{0}{1}{5}"), QStringLiteral("{1}"), 7), QStringLiteral("7%7B1%7D7{5}"));
    // A whole number held as a double loses its fraction, so 1002.0 is written as 1002, while 0.5
    // keeps it. A bool is written as a word, not as 1.
    EXPECT_EQ(WCF::ComposeUri(QStringLiteral("r={0}&s={1}&t={2}"), 1002.0, 0.5, true), QStringLiteral("r=1002&s=0.5&t=true"));
}

} // namespace

#include "WcfEndpointTest.moc"
