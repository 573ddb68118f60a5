// The simulator's company reading what a client sends (verb, address, query, body), and reading a
// seed: the first input byte picks which, the rest is the bytes read.
#include "qsv-sim/Company.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <cstddef>
#include <cstdint>

namespace {

// The ids refer to one another: c-1 is a colleague, an item of d-f and the other side of k-1, and
// p-1 is both the user's PresenceID and a profile. Rename one and its references must follow.
const char kSeed[] = R"({
 "session": {"UserID": "u-1", "ServerAliases": ["a", "b"], "ServerVersion": "5.2.1.0"},
 "user": {"FullName": "Fuzz User", "PresenceID": "p-1", "Numbers": [{"Number": "2000"}], "Voicemails": [{"Mailbox": "2000", "Count": 1}]},
 "presenceProfiles": [{"Id": "p-1", "Name": "A"}, {"Id": "p-2", "Name": "B"}],
 "colleagues": [{"ID": "c-1", "Name": "Cee One", "Numbers": [{"Number": "2001"}]}, {"ID": "c-2", "Name": "Cee Two"}],
 "directories": [{"ID": "d-c", "Type": 0}, {"ID": "d-f", "Type": 1, "Items": ["c-1", "1"]}, {"ID": "d-p", "IsPersonal": true}],
 "contactRecords": [{"Id": 1, "Name": "Rec", "DirectoryID": "d-p", "Number1": "0163"}],
 "callHistory": [{"MinutesAgo": 3, "Name": "Cee One"}, {"StartTime": "/Date(1420070400000+0000)/"}],
 "conversations": [{"ID": "k-1", "OtherUserID": "c-1", "Messages": [{"From": "them", "Message": "hi", "MinutesAgo": 1, "Read": false}]}]
})";

// Indexed by the low two bits of the first byte, so it must keep at least four entries.
const char* const kVerbs[] = {"GET", "POST", "PUT", "DELETE"};

} // namespace

// The first byte is a set of switches: 0x80 picks the seed mode, and otherwise 0x40 sets forgiving
// and the low two bits the verb. For example, 0x42 is a forgiving PUT.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static int argc = 1;
    static char name[] = "QsvSimCompany";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // Bytes that are not a JSON object give an empty object, so a company without any data is
    // tried as well. It is built anew for each such input.
    if (data[0] & 0x80) {
        // A seed: whatever shape, the company is built and still answers.
        qsvsim::Company company(QJsonDocument::fromJson(bytes).object());
        company.setFixedPicture("AA==");
        // These ids are fixed while the seed is not, so lookups of ids the seed lacks are
        // exercised too.
        for (const char* path : {"users", "chat/conversation", "user/u-1", "user/u-1/callhistory", "directory/d-f/items"}) {
            qsvsim::RecordedRequest r;
            r.verb = QStringLiteral("GET");
            r.path = QString::fromLatin1(path);
            company.answer(r);
        }
        company.colleagueSends(QStringLiteral("c-1"), QStringLiteral("x"));
        company.missedCallFrom(QStringLiteral("c-1"));
        company.newVoicemail();
        company.userRecord();
        return 0;
    }

    // Built once and shared by all request inputs, which is why the forgiving switch is set again
    // for each.
    static qsvsim::Company company(QJsonDocument::fromJson(kSeed).object());
    company.setFixedPicture("AA==");
    company.setForgiving(data[0] & 0x40);
    // The address up to the first newline, the body after it.
    const qsizetype newline = bytes.indexOf('\n');
    const QByteArray address = newline < 0 ? bytes : bytes.left(newline);
    const QUrl url(QString::fromUtf8(address));
    qsvsim::RecordedRequest r;
    r.verb = QString::fromLatin1(kVerbs[data[0] & 3]);
    r.path = url.path(QUrl::FullyEncoded);
    // Drops one leading slash, giving the same form as the paths above: "/user/u-1?x=1" becomes
    // "user/u-1" with the query pair x and 1.
    if (r.path.startsWith(QLatin1Char('/'))) r.path.remove(0, 1);
    r.query = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    // Later newlines stay in the body; with no newline at all, the body is left unset.
    if (newline >= 0) r.body = bytes.mid(newline + 1);
    company.answer(r);
    return 0;
}
