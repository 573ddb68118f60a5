/*
 * Plays the telephone server's REST side for an account, with its state in memory and filled from
 * a JSON seed. A request enters through answer, which finds the account whose credentials it
 * carries and has the address turned into an operation name and arguments; strictAnswer then reads
 * or changes the state. In forgiving mode, forgive may replace a 404 with a substitute. Other
 * accounts are further Company objects owned by the first. Stored calls and messages carry private
 * keys that start with an underscore, which are taken off before they are sent.
 */
#include "Company.h"

#include "GeneratedDirectory.h"

#include "CallControl.h"
#include "Endpoints.h"
#include "HistorySeed.h"
#include "Portrait.h"
#include "ProfileRules.h"
#include "ProfileImageCheck.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <algorithm>

namespace qsvsim {

namespace {

// QJsonDocument takes an array or an object at the top, so a scalar is wrapped in an array and the
// two brackets are cut off again: the text abc becomes ["abc"] and then "abc", quotes included.
QByteArray jsonText(const QJsonValue& v) {
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    // A bare JSON string or scalar, as the server sends ids and flags.
    const QByteArray t = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return t.mid(1, t.size() - 2);
}

Reply ok(const QJsonValue& v) { return Reply::json(jsonText(v)); }
// The answer of operations that succeed and have no value to return.
Reply empty() { return Reply::json(QByteArray()); }
Reply notFound() { return Reply::withStatus(404); }
Reply badRequest() { return Reply::withStatus(400); }
// The server's validation fault for a contact record without a name.
Reply missingName() {
    Reply r = Reply::withStatus(400);
    r.body = QByteArrayLiteral("<Fault><ErrorDetail>A contact must have a name.</ErrorDetail></Fault>");
    r.contentType = QByteArrayLiteral("application/xml");
    return r;
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The server's two date forms: call records and conversations carry the zone, messages do not.
QString serverDate(qint64 ms, bool withZone) {
    // Five seconds after the epoch gives /Date(5000+0000)/ with the zone and /Date(5000)/ without
    // it. The number is UTC in both.
    return QStringLiteral("/Date(%1%2)/").arg(ms).arg(withZone ? QStringLiteral("+0000") : QString());
}

// A seed time: "MinutesAgo" (so that a seeded company looks recent on any day), else the
// server's own date form under key, else now.
qint64 seedTime(const QJsonObject& o, const QString& key) {
    // MinutesAgo wins over a date under key: 5 gives now less 300000 milliseconds. Fractions are
    // kept down to the millisecond.
    if (o.contains(QStringLiteral("MinutesAgo")))
        return nowMs() - qint64(o.value(QStringLiteral("MinutesAgo")).toDouble() * 60000);
    const QString text = o.value(key).toString();
    const qsizetype open = text.indexOf(QLatin1Char('(')), close = text.indexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) {
        QString digits = text.mid(open + 1, close - open - 1);
        // The zone is looked for from the second character on, so that the minus sign of a time
        // before 1970 is not taken for one. "5000+0000" is cut at index 4 and gives 5000.
        const qsizetype zone = digits.indexOf(QRegularExpression(QStringLiteral("[+-]")), 1);
        if (zone > 0) digits.truncate(zone);
        bool good = false;
        const qint64 ms = digits.toLongLong(&good);
        if (good) return ms;
    }
    // Reached when the text is absent, has no brackets or holds no number between them.
    return nowMs();
}

// The client's date bounds are UTC texts; empty means no bound.
std::optional<qint64> clientDate(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // Tried with milliseconds first, then without. A text that fits neither is treated like an
    // empty one, as no bound, and the request is not refused.
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t.toMSecsSinceEpoch();
}

// Parses a request body that must be one JSON object. For anything else *good is false and the
// result is an empty object, so callers have to look at good before they trust the fields; good
// must not be null.
QJsonObject parseObject(const QByteArray& body, bool* good) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    *good = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// An incoming call without talk time. Missing fields read as false and 0, so a record that names
// neither counts as missed.
bool isMissed(const QJsonObject& call) {
    return !call.value(QStringLiteral("IsOutgoing")).toBool() && call.value(QStringLiteral("TalkSeconds")).toInt() == 0;
}

// Adds the keys that o lacks. A key that is present keeps its value, even when that value is null.
QJsonObject withDefaults(QJsonObject o, const QJsonObject& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!o.contains(it.key())) o.insert(it.key(), it.value());
    return o;
}

} // namespace

// Reads the seed file into an object. On failure the result is empty and *error, if given, says
// whether the file could not be read or where the JSON went wrong; the caller may pass null for
// error.
std::optional<QJsonObject> Company::loadSeed(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error) *error = QStringLiteral("%1: %2 at offset %3").arg(path, parse.errorString()).arg(parse.offset);
        return std::nullopt;
    }
    return doc.object();
}

// Fills the state in an order that later parts rely on: the user before the session's fallback id,
// the user id before profiles and messages, colleagues before the directories, generated calls and
// conversations that look them up, and the written call history before the generated one that is
// placed behind it.
Company::Company(const QJsonObject& seed) {
    const QJsonObject s = seed.value(QStringLiteral("session")).toObject();
    _user = seed.value(QStringLiteral("user")).toObject();
    _session.sessionIdPrefix = s.value(QStringLiteral("SessionIDPrefix")).toString();
    // A session without a UserID takes the user's ID. From here on _session.userId is the
    // account's identity, and requests are compared with it.
    _session.userId = s.value(QStringLiteral("UserID")).toString(_user.value(QStringLiteral("ID")).toString());
    _session.gcmProjectId = s.value(QStringLiteral("GcmProjectID")).toString();
    _session.dialPlanCulture = s.value(QStringLiteral("DialPlanCulture")).toString();
    // Left unset when the seed has no such array, so that CreateSession can leave the key out
    // instead of sending an empty list.
    if (s.value(QStringLiteral("ServerAliases")).isArray()) {
        QStringList aliases;
        for (const QJsonValue& a : s.value(QStringLiteral("ServerAliases")).toArray()) aliases.append(a.toString());
        _session.serverAliases = aliases;
    }
    if (s.value(QStringLiteral("ServerVersion")).isString())
        _session.serverVersion = s.value(QStringLiteral("ServerVersion")).toString();
    _session.requiresGcmTokenUpdate = s.value(QStringLiteral("RequiresGcmTokenUpdate")).toBool();
    for (const QJsonValue& c : s.value(QStringLiteral("ServerCapabilities")).toArray())
        _session.serverCapabilities.append(c.toString());

    const QJsonObject login = seed.value(QStringLiteral("credentials")).toObject();
    // Without this object _credentials stays unset and authorised lets any request through.
    if (!login.isEmpty())
        _credentials = qMakePair(login.value(QStringLiteral("UserName")).toString(),
                                 login.value(QStringLiteral("Password")).toString());
    _site = seed.value(QStringLiteral("siteInfo")).toObject();
    for (const QJsonValue& other : seed.value(QStringLiteral("otherAccounts")).toArray()) {
        // Another account starts as a copy of this seed. Its own top-level keys replace the copied
        // ones whole: giving "user" replaces the entire user object, while an unnamed key such as
        // "colleagues" is taken over.
        QJsonObject accountSeed = seed;
        // Removed before the nested Company is built; otherwise its constructor would build the
        // same accounts again without end.
        accountSeed.remove(QStringLiteral("otherAccounts"));
        const QJsonObject differences = other.toObject();
        for (auto it = differences.begin(); it != differences.end(); ++it) accountSeed.insert(it.key(), it.value());
        if (accountSeed.value(QStringLiteral("credentials")).toObject().isEmpty()) continue;  // nobody could sign in as it
        _otherAccounts.push_back(std::make_unique<Company>(accountSeed));
    }

    // These values change while the program runs, so they are taken out of the user record and
    // kept in members. userRecord puts the current ones back, apart from LastSeenRecID, which is
    // used for counting alone.
    _presenceId = _user.take(QStringLiteral("PresenceID")).toString();
    _presenceInfo = _user.take(QStringLiteral("PresenceTemporaryInfo")).toString();
    _dndNumber = _user.contains(QStringLiteral("DndMessageNumber")) ? _user.take(QStringLiteral("DndMessageNumber"))
                                                                    : QJsonValue(QJsonValue::Null);
    _voicemails = _user.take(QStringLiteral("Voicemails")).toArray();
    _lastSeenRecId = _user.take(QStringLiteral("LastSeenRecID")).toDouble();
    // A seeded count stands in front of the counted one until something the user does makes it
    // stale; see missedCallCount and unreadMessageCount.
    if (_user.contains(QStringLiteral("MissedCallCount"))) _seedMissed = _user.take(QStringLiteral("MissedCallCount")).toInt();
    if (_user.contains(QStringLiteral("NewChatMessagesCount")))
        _seedUnread = _user.take(QStringLiteral("NewChatMessagesCount")).toInt();

    for (const QJsonValue& p : seed.value(QStringLiteral("presenceProfiles")).toArray()) {
        QJsonObject profile = withDefaults(p.toObject(), {{"AdditionalInfo", ""},
                                                          {"PromptAdditionalInfo", false},
                                                          {"ParentId", QJsonValue::Null},
                                                          {"PresenceDetailState", QJsonArray{}}});
        // Written over whatever the seed says, so that the profiles of an account built from a
        // copied seed belong to that account.
        profile.insert(QStringLiteral("UserId"), _session.userId);
        _profiles.append(profile);
    }
    // A seed that names no current presence starts with its first profile. With no profiles the id
    // stays empty and the user record shows a null presence.
    if (_presenceId.isEmpty() && !_profiles.isEmpty()) _presenceId = _profiles.first().value(QStringLiteral("Id")).toString();
    _dndMessages = seed.value(QStringLiteral("dndMessages")).toArray();
    _preferences = seed.value(QStringLiteral("preferences")).toObject();

    for (const QJsonValue& c : seed.value(QStringLiteral("colleagues")).toArray()) {
        QJsonObject person = c.toObject();
        // Kept apart because it serves as the mail name when the person's name has no letters from
        // a to z.
        const QString id = person.value(QStringLiteral("ID")).toString();
        // A colleague needs little more than an ID and a Name in the seed; the rest of what lists
        // show is filled in here, and what the seed does say is kept.
        person = withDefaults(person, {{"Type", 6},
                                       {"PresenceName", "Available"},
                                       {"PresenceDetail", ""},
                                       {"Status", 0},
                                       {"Numbers", QJsonArray{}},
                                       {"HasProfileImage", true},
                                       {"IsEditable", false}});
        if (!person.contains(QStringLiteral("Email"))) {
            // Letters of the name without their accents, words joined by dots.
            QString local;
            // Decomposition turns an accented letter into the plain letter and a combining mark.
            // The mark fails the test for a to z and drops out, so é becomes e; digits and hyphens
            // drop out too.
            for (const QChar ch : person.value(QStringLiteral("Name")).toString().normalized(QString::NormalizationForm_KD).toLower()) {
                if (ch == QLatin1Char(' ')) local += QLatin1Char('.');
                else if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) local += ch;
            }
            person.insert(QStringLiteral("Email"), QString((local.isEmpty() ? id : local) + QStringLiteral("@example.test")));
        }
        _colleagues.append(person);
    }
    for (const QJsonValue& r : seed.value(QStringLiteral("contactRecords")).toArray()) _records.append(r.toObject());

    for (const QJsonValue& d : seed.value(QStringLiteral("directories")).toArray()) {
        QJsonObject record = d.toObject();
        Directory dir;
        // Kind is the simulator's own mark and is taken out of the record so that it is not sent.
        // Without one it follows from the record: IsPersonal gives personal, else Type 1 gives
        // favourites, else company.
        dir.kind = record.take(QStringLiteral("Kind")).toString();
        if (dir.kind.isEmpty())
            dir.kind = record.value(QStringLiteral("IsPersonal")).toBool() ? QStringLiteral("personal")
                       : record.value(QStringLiteral("Type")).toInt() == 1 ? QStringLiteral("favourites")
                                                                          : QStringLiteral("company");
        const QJsonValue items = record.take(QStringLiteral("Items"));
        // The count is worked out afresh for each user record, so a number from the seed would be
        // out of date after the first change.
        record.remove(QStringLiteral("RecordCount"));
        // An Items array is used as it stands, even when empty. A company directory without one
        // lists the colleagues; other kinds then start empty.
        if (items.isArray()) {
            // Keys may be written as numbers or texts; through the variant both become text, so 7
            // and "7" name the same record.
            for (const QJsonValue& i : items.toArray()) dir.items.append(i.toVariant().toString());
        } else if (dir.kind == QLatin1String("company")) {
            dir.items = colleagueIds();
        }
        dir.record = record;
        _directories.append(dir);
    }
    // {"ID", "Name", "Count"}: a large directory for scrolling, made up rather than written out.
    if (const QJsonObject g = seed.value(QStringLiteral("generatedDirectory")).toObject(); !g.isEmpty())
        addGeneratedDirectory(g.value(QStringLiteral("ID")).toString(QStringLiteral("dir-large")),
                              g.value(QStringLiteral("Name")).toString(QStringLiteral("Suppliers")),
                              g.value(QStringLiteral("Count")).toInt());

    // The next free record number. If the first call names none it gets 1; if the second says 7, a
    // third without a number gets 8.
    double recId = 1;
    for (const QJsonValue& h : seed.value(QStringLiteral("callHistory")).toArray()) {
        QJsonObject call = h.toObject();
        const qint64 at = seedTime(call, QStringLiteral("StartTime"));
        call.remove(QStringLiteral("MinutesAgo"));
        // The time is written back in the server's form and also kept as a number under _ms, which
        // sorting and the search for the oldest call use instead of parsing the text again.
        call.insert(QStringLiteral("StartTime"), serverDate(at, true));
        call.insert(QStringLiteral("_ms"), double(at));
        if (!call.contains(QStringLiteral("RecID"))) call.insert(QStringLiteral("RecID"), recId);
        recId = std::max(recId, call.value(QStringLiteral("RecID")).toDouble() + 1);
        _history.append(withDefaults(call, {{"TalkSeconds", 0}, {"RingSeconds", 0}, {"IsOutgoing", false},
                                            {"IsInternal", true}, {"Name", ""}, {"Number", ""}, {"DisplayNumber", ""},
                                            {"CLI", ""}, {"DDI", ""}, {"HuntGroup", ""}, {"AccountCode", ""},
                                            {"UserID", QJsonValue::Null}}));
    }

    // As many as the control line allows, so a seed cannot ask for more than memory holds.
    if (const int generated = seed.value(QStringLiteral("generatedHistory")).toInt(); generated > 0)
        addGeneratedHistory(std::min(generated, 1000000));

    for (const QJsonValue& c : seed.value(QStringLiteral("conversations")).toArray()) {
        const QJsonObject in = c.toObject();
        Conversation conv;
        const QString other = in.value(QStringLiteral("OtherUserID")).toString();
        // The other person's name comes from the seed or, failing that, from the colleague with
        // that ID, which is why colleagues are loaded earlier.
        conv.record = QJsonObject{{"ID", in.value(QStringLiteral("ID")).toString()},
                                  {"OtherUserID", other},
                                  {"OtherUserName", in.value(QStringLiteral("OtherUserName")).toString(colleagueName(other))}};
        conv.hidden = in.value(QStringLiteral("Hidden")).toBool();
        for (const QJsonValue& m : in.value(QStringLiteral("Messages")).toArray()) {
            const QJsonObject mo = m.toObject();
            // "me" stands for the account's own user, so a seed need not repeat its ID; any other
            // sender is taken as the other person.
            const bool mine = mo.value(QStringLiteral("From")).toString() == QLatin1String("me");
            const qint64 at = seedTime(mo, QStringLiteral("SentDate"));
            // The fallback id is built before it is known to be needed, so a message with its own
            // ID also uses up a number. Messages count as read unless the seed says "Read": false,
            // and the user's own ones are read in any case.
            conv.messages.append(QJsonObject{{"ID", mo.value(QStringLiteral("ID")).toString(nextId(QStringLiteral("m-")))},
                                             {"SenderID", mine ? _session.userId : other},
                                             {"ReceiverID", mine ? other : _session.userId},
                                             {"Message", mo.value(QStringLiteral("Message")).toString()},
                                             {"SentDate", serverDate(at, false)},
                                             {"_ms", double(at)},
                                             {"_read", mine || mo.value(QStringLiteral("Read")).toBool(true)}});
        }
        _conversations.append(conv);
    }
}

// Compares the whole Authorization header with the one expected, so case and blanks matter. For
// user a with password b it must be "Basic YTpi", the Base64 form of a:b.
bool Company::authorised(const RecordedRequest& request) const {
    if (!_credentials) return true;
    const QByteArray expected =
        "Basic " + (_credentials->first + QLatin1Char(':') + _credentials->second).toUtf8().toBase64();
    return request.header(QStringLiteral("Authorization")).toUtf8() == expected;
}

// Numbers come from one counter whatever the prefix, so ids made here do not repeat within an
// account.
QString Company::nextId(const QString& prefix) { return prefix + QString::number(_nextId++); }

QStringList Company::colleagueIds() const {
    QStringList ids;
    for (const QJsonObject& c : _colleagues) ids.append(c.value(QStringLiteral("ID")).toString());
    return ids;
}

// Gives an empty object for an unknown id. Callers use isEmpty as the test for "no such
// colleague".
QJsonObject Company::colleague(const QString& id) const {
    for (const QJsonObject& c : _colleagues)
        if (c.value(QStringLiteral("ID")).toString() == id) return c;
    return {};
}

QString Company::colleagueName(const QString& id) const { return colleague(id).value(QStringLiteral("Name")).toString(); }

// The record's number is compared as text, because ids arrive as parts of an address: "7" finds
// record 7, "07" does not.
QJsonObject Company::personalRecord(const QString& id) const {
    for (const QJsonObject& r : _records)
        if (QString::number(r.value(QStringLiteral("Id")).toInt()) == id) return r;
    return {};
}

// The pointer leads into _directories and holds until a directory is appended. Null means that the
// id is unknown.
Company::Directory* Company::directory(const QString& id) {
    for (Directory& d : _directories)
        if (d.record.value(QStringLiteral("ID")).toString() == id) return &d;
    return nullptr;
}

// With several directories of one kind the first in the list is the one used.
Company::Directory* Company::directoryOfKind(const QString& kind) {
    for (Directory& d : _directories)
        if (d.kind == kind) return &d;
    return nullptr;
}

// One entry as lists show it: a colleague, or a personal record with its numbers.
QJsonObject Company::summaryOf(const QString& key, const QString& directoryId) const {
    // Being a favourite is not stored with the person but read from the favourites directories, so
    // adding or removing a key there shows in the next answer.
    bool favourite = false;
    for (const Directory& d : _directories)
        if (d.kind == QLatin1String("favourites") && d.items.contains(key)) favourite = true;
    // The key is tried as a colleague, then as a generated entry, then as a personal record. The
    // first hit decides, and an unknown key gives an empty object.
    QJsonObject person = colleague(key);
    if (person.isEmpty()) person = _generated.value(key);
    if (person.isEmpty()) {
        const QJsonObject record = personalRecord(key);
        if (record.isEmpty()) return {};
        QJsonArray numbers;
        // The numbered fields become a list and empty ones are passed over, so Number1 and Number3
        // alone give two entries.
        for (int i = 1; i <= 5; ++i) {
            const QString n = record.value(QStringLiteral("Number%1").arg(i)).toString();
            if (n.isEmpty()) continue;
            numbers.append(QJsonObject{{"Number", n}, {"DisplayNumber", n}, {"DestinationType", -1003},
                                       {"UserDeviceType", 32}, {"PhysicalDeviceType", -1}, {"Label", QJsonValue::Null},
                                       {"AutoAttendant", ""}, {"WaitCount", 0}});
        }
        person = QJsonObject{{"ID", key}, {"Name", record.value(QStringLiteral("Name"))}, {"Type", 8},
                             {"PresenceName", ""}, {"PresenceDetail", ""}, {"Status", 4},
                             {"Email", record.value(QStringLiteral("Field2")).toString()}, {"Numbers", numbers},
                             {"HasProfileImage", false}, {"IsEditable", true}};
        // When no directory is asked about, the entry names the one its record is stored in;
        // otherwise the next step writes the directory in question.
        if (directoryId.isEmpty()) person.insert(QStringLiteral("DirectoryID"), record.value(QStringLiteral("DirectoryID")));
    }
    if (!directoryId.isEmpty()) person.insert(QStringLiteral("DirectoryID"), directoryId);
    person.insert(QStringLiteral("IsInFavourites"), favourite);
    return person;
}

// Lists a directory according to its kind: generated ones from their stored entries, personal ones
// by searching the records, others by resolving their keys.
QJsonArray Company::itemsOf(const Directory& d) const {
    QJsonArray out;
    const QString id = d.record.value(QStringLiteral("ID")).toString();
    if (d.kind == QLatin1String("generated")) {
        for (const QJsonValue& e : d.entries) {
            QJsonObject entry = e.toObject();
            // The flag is set on a copy, first to false and then to true if a favourites directory
            // holds the key. The stored entries stay as they were generated.
            entry.insert(QStringLiteral("IsInFavourites"), false);
            for (const Directory& f : _directories)
                if (f.kind == QLatin1String("favourites") && f.items.contains(entry.value(QStringLiteral("ID")).toString()))
                    entry.insert(QStringLiteral("IsInFavourites"), true);
            out.append(entry);
        }
        return out;
    }
    // A personal directory owns its records through their DirectoryID, and its items list is not
    // consulted. New and deleted records therefore appear and vanish without any upkeep here.
    if (d.kind == QLatin1String("personal")) {
        for (const QJsonObject& r : _records)
            if (r.value(QStringLiteral("DirectoryID")).toString() == id)
                out.append(summaryOf(QString::number(r.value(QStringLiteral("Id")).toInt()), id));
        return out;
    }
    for (const QString& key : d.items) {
        // A key that resolves to nobody is left out, so the list can be shorter than d.items: with
        // the keys u1 and gone, where gone is unknown, one entry results.
        const QJsonObject s = summaryOf(key, id);
        if (!s.isEmpty()) out.append(s);
    }
    return out;
}

QJsonObject Company::profile(const QString& id) const {
    for (const QJsonObject& p : _profiles)
        if (p.value(QStringLiteral("Id")).toString() == id) return p;
    return {};
}

// The seeded count, while it is set, else the missed calls above the last seen number. With 5 as
// last seen, missed calls 4, 6 and 7 count as 2. Generated calls are marked _old and left out,
// since their record numbers may be higher although they lie in the past.
int Company::missedCallCount() const {
    if (_seedMissed) return *_seedMissed;
    int n = 0;
    for (const QJsonObject& call : _history)
        if (isMissed(call) && call.value(QStringLiteral("RecID")).toDouble() > _lastSeenRecId && !call.contains(QStringLiteral("_old"))) ++n;
    return n;
}

// The seeded count, while it is set, else the unread messages of the conversations that are not
// hidden.
int Company::unreadMessageCount() const {
    if (_seedUnread) return *_seedUnread;
    int n = 0;
    for (const Conversation& c : _conversations) {
        if (c.hidden) continue;
        for (const QJsonObject& m : c.messages)
            if (!m.value(QStringLiteral("_read")).toBool()) ++n;
    }
    return n;
}

// The count of the first mailbox; further ones are sent with the user record but not added up
// here.
int Company::voicemailCount() const {
    return _voicemails.isEmpty() ? 0 : _voicemails.first().toObject().value(QStringLiteral("Count")).toInt();
}

// Builds the user record from the fixed part and the current values of the moment, so callers get
// a fresh copy and nothing has to be kept in step.
QJsonObject Company::userRecord() const {
    QJsonObject u = _user;
    u.insert(QStringLiteral("ID"), _session.userId);
    // An id without a matching profile is sent as null and not as an empty object.
    u.insert(QStringLiteral("Presence"), profile(_presenceId).isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                        : QJsonValue(profile(_presenceId)));
    u.insert(QStringLiteral("PresenceTemporaryInfo"), _presenceInfo);
    u.insert(QStringLiteral("DndMessageNumber"), _dndNumber);
    QJsonArray profiles;
    for (const QJsonObject& p : _profiles) profiles.append(p);
    u.insert(QStringLiteral("PresenceProfiles"), profiles);
    QJsonArray dirs;
    for (const Directory& d : _directories) {
        QJsonObject record = d.record;
        // The generated directory's size is read directly, which spares building thousands of
        // entries just to count them. The others have to be listed, as unknown keys do not count.
        record.insert(QStringLiteral("RecordCount"),
                      d.kind == QLatin1String("generated") ? d.entries.size() : itemsOf(d).size());
        dirs.append(record);
    }
    u.insert(QStringLiteral("Directories"), dirs);
    u.insert(QStringLiteral("MissedCallCount"), missedCallCount());
    u.insert(QStringLiteral("NewChatMessagesCount"), unreadMessageCount());
    u.insert(QStringLiteral("Voicemails"), _voicemails);
    return u;
}

QJsonObject Company::conversationRecord(const Conversation& c) const {
    QJsonObject r = c.record;
    int unread = 0;
    // Works from the _read marks on the messages; a hidden conversation is counted here like any
    // other, while unreadMessageCount leaves it out.
    for (const QJsonObject& m : c.messages)
        if (!m.value(QStringLiteral("_read")).toBool()) ++unread;
    r.insert(QStringLiteral("TotalUnreadMessages"), unread);
    // Without messages the text is empty and the time null, so both keys are present in either
    // case.
    if (c.messages.isEmpty()) {
        r.insert(QStringLiteral("LastMessage"), QString());
        r.insert(QStringLiteral("LastMessageSent"), QJsonValue::Null);
    } else {
        // The last message is the last in the list and not the one with the latest time, so
        // messages are to be appended in order of time.
        const QJsonObject& last = c.messages.last();
        r.insert(QStringLiteral("LastMessage"), last.value(QStringLiteral("Message")));
        r.insert(QStringLiteral("LastMessageSent"), serverDate(qint64(last.value(QStringLiteral("_ms")).toDouble()), true));
    }
    return r;
}

QJsonArray Company::conversations() const {
    QList<const Conversation*> shown;
    // A conversation only asked for by id has no message yet, and a real server lists none such.
    for (const Conversation& c : _conversations)
        if (!c.hidden && !c.messages.isEmpty()) shown.append(&c);
    auto lastAt = [](const Conversation* c) {
        return c->messages.isEmpty() ? 0.0 : c->messages.last().value(QStringLiteral("_ms")).toDouble();
    };
    // Newest conversation first. The sort is stable, so conversations with the same time keep the
    // order in which they were added.
    std::stable_sort(shown.begin(), shown.end(), [&](auto* a, auto* b) { return lastAt(a) > lastAt(b); });
    QJsonArray out;
    for (const Conversation* c : shown) out.append(conversationRecord(*c));
    return out;
}

// The pointer leads into _conversations, so it must not be used after a conversation has been
// appended.
Company::Conversation* Company::conversation(const QString& id) {
    for (Conversation& c : _conversations)
        if (c.record.value(QStringLiteral("ID")).toString() == id) return &c;
    return nullptr;
}

// Finds the conversation with this person or starts one with a random id. The reference holds
// until another conversation is added. A new one has no messages, which keeps it out of the chat
// list until the first is sent.
Company::Conversation& Company::conversationWith(const QString& otherUserId) {
    for (Conversation& c : _conversations)
        if (c.record.value(QStringLiteral("OtherUserID")).toString() == otherUserId) return c;
    Conversation c;
    c.record = QJsonObject{{"ID", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"OtherUserID", otherUserId},
                           {"OtherUserName", colleagueName(otherUserId)}};
    _conversations.append(c);
    return _conversations.last();
}

QJsonArray Company::searchContacts(const QString& text, int max) const {
    QJsonArray out;
    const QString needle = text.trimmed();
    auto matches = [&](const QJsonObject& s) {
        // A search for nothing, or for blanks alone, finds nobody and does not list everybody.
        if (needle.isEmpty()) return false;
        if (s.value(QStringLiteral("Name")).toString().contains(needle, Qt::CaseInsensitive)) return true;
        // Numbers are compared as written: "0123" is found inside "550123" but not inside "55 01
        // 23".
        for (const QJsonValue& n : s.value(QStringLiteral("Numbers")).toArray())
            if (n.toObject().value(QStringLiteral("Number")).toString().contains(needle)) return true;
        return false;
    };
    // The keys are gathered in the order in which hits are returned: colleagues, personal records,
    // generated entries. When max cuts the list short, the later groups are the ones that lose.
    QStringList keys = colleagueIds();
    for (const QJsonObject& r : _records) keys.append(QString::number(r.value(QStringLiteral("Id")).toInt()));
    for (const Directory& d : _directories)
        for (const QJsonValue& e : d.entries) keys.append(e.toObject().value(QStringLiteral("ID")).toString());
    for (const QString& key : keys) {
        // Tested before the next key is looked at, so a max of 0 gives an empty list.
        if (out.size() >= max) break;
        const QJsonObject s = summaryOf(key, QString());
        if (matches(s)) out.append(s);
    }
    return out;
}

QJsonArray Company::callHistoryPage(int page, int pageSize) const {
    // Newest first; the order is kept until the history changes, so that paging through a long
    // history does not sort it for every page.
    if (_historyOrder.size() != _history.size()) {
        // The order is a list of positions into _history, so the calls themselves are not moved.
        // Only a change in size is noticed here; code that alters a time in place has to clear
        // _historyOrder itself.
        _historyOrder.resize(_history.size());
        for (qsizetype i = 0; i < _history.size(); ++i) _historyOrder[i] = i;
        std::stable_sort(_historyOrder.begin(), _historyOrder.end(), [this](qsizetype a, qsizetype b) {
            return _history.at(a).value(QStringLiteral("_ms")).toDouble() > _history.at(b).value(QStringLiteral("_ms")).toDouble();
        });
    }
    QJsonArray out;
    // Pages count from 1, and 0 or less is read as 1. Page 3 with 50 to a page starts at position
    // 100 and ends with 149; a page beyond the end is an empty list.
    const qsizetype from = qsizetype(std::max(0, page - 1)) * pageSize;
    for (qsizetype i = from; i < _historyOrder.size() && i < from + pageSize; ++i) {
        QJsonObject call = _history.at(_historyOrder.at(i));
        // The private keys are removed from the copy; the stored call needs them for later sorting
        // and counting.
        call.remove(QStringLiteral("_ms"));
        call.remove(QStringLiteral("_old"));
        out.append(call);
    }
    return out;
}

int Company::addGeneratedHistory(int count) {
    // The generated calls lie before every call there is, and count as seen.
    qint64 oldest = nowMs();
    double rec = 1;
    for (const QJsonObject& c : _history) {
        // One walk finds the time before which the new calls must lie and the first record number
        // that is free. With no calls at all these are now and 1.
        oldest = std::min(oldest, qint64(c.value(QStringLiteral("_ms")).toDouble()));
        rec = std::max(rec, c.value(QStringLiteral("RecID")).toDouble() + 1);
    }
    for (QJsonObject call : HistorySeed::generate(count, _colleagues, oldest, rec)) {
        call.insert(QStringLiteral("StartTime"), serverDate(qint64(call.value(QStringLiteral("_ms")).toDouble()), true));
        // Makes missedCallCount pass these calls over, although their record numbers lie above
        // those already seen.
        call.insert(QStringLiteral("_old"), true);
        _history.append(call);
    }
    _historyOrder.clear();
    // The result is the length of the whole history, not the number of calls added.
    return int(_history.size());
}

// Enters a call that happens now. RecID, StartTime and _ms are set here whatever the caller
// passed; the other fields are the caller's, with defaults for those missing. A call given without
// IsOutgoing and TalkSeconds is therefore a missed one.
void Company::addCall(QJsonObject call) {
    double rec = 1;
    // One above the highest number in use, so the call lies above any last seen number that was
    // taken from an existing call.
    for (const QJsonObject& c : _history) rec = std::max(rec, c.value(QStringLiteral("RecID")).toDouble() + 1);
    const qint64 at = nowMs();
    call.insert(QStringLiteral("RecID"), rec);
    call.insert(QStringLiteral("StartTime"), serverDate(at, true));
    call.insert(QStringLiteral("_ms"), double(at));
    _historyOrder.clear();
    _history.append(withDefaults(call, {{"TalkSeconds", 0}, {"RingSeconds", 0}, {"IsOutgoing", false},
                                        {"IsInternal", true}, {"Name", ""}, {"Number", ""}, {"DisplayNumber", ""},
                                        {"CLI", ""}, {"DDI", ""}, {"HuntGroup", ""}, {"AccountCode", ""},
                                        {"UserID", QJsonValue::Null}}));
}

// Returns a picture as Base64 text. A fixed picture goes before everything, then the user's own
// upload, and otherwise a portrait is made from the name and id. The size matters for the portrait
// alone; the other two are sent as they are.
QByteArray Company::picture(const QString& userId, int size) const {
    if (!_fixedPicture.isEmpty()) return _fixedPicture;
    if (userId == _session.userId && !_uploadedPicture.isEmpty()) return _uploadedPicture.toBase64();
    QString name = colleagueName(userId);
    // The user need not be among the colleagues, so the own name is taken from the user record.
    if (userId == _session.userId) name = _user.value(QStringLiteral("FullName")).toString();
    return Portrait::jpeg(name, userId, size).toBase64();
}

// Puts a message from a colleague into their conversation, starting it if there is none, and
// returns the conversation's id. For an unknown colleague the result is empty and nothing changes.
QString Company::colleagueSends(const QString& colleagueId, const QString& text) {
    if (colleague(colleagueId).isEmpty()) return {};
    Conversation& c = conversationWith(colleagueId);
    // A new message brings a hidden conversation back into the list and into the unread count.
    c.hidden = false;
    const qint64 at = nowMs();
    c.messages.append(QJsonObject{{"ID", nextId(QStringLiteral("m-"))},
                                  {"SenderID", colleagueId},
                                  {"ReceiverID", _session.userId},
                                  {"Message", text},
                                  {"SentDate", serverDate(at, false)},
                                  {"_ms", double(at)},
                                  {"_read", false}});
    // The seeded figure knows nothing of this message, so from now on the unread ones are counted.
    _seedUnread.reset();
    return c.record.value(QStringLiteral("ID")).toString();
}

bool Company::missedCallFrom(const QString& colleagueId) {
    const QJsonObject person = colleague(colleagueId);
    if (person.isEmpty()) return false;
    const QJsonObject number = person.value(QStringLiteral("Numbers")).toArray().first().toObject();
    const QJsonArray own = _user.value(QStringLiteral("Numbers")).toArray();
    // The call is entered as having come in on the user's first number, or on an empty one if the
    // user has none.
    const QString ddi = own.isEmpty() ? QString() : own.first().toObject().value(QStringLiteral("Number")).toString();
    // IsOutgoing and TalkSeconds are left to the defaults of addCall, and those two make this a
    // missed call.
    addCall(QJsonObject{{"RingSeconds", 18}, {"Name", person.value(QStringLiteral("Name"))},
                        {"Number", number.value(QStringLiteral("Number"))},
                        {"DisplayNumber", number.value(QStringLiteral("DisplayNumber"))},
                        {"CLI", number.value(QStringLiteral("Number"))}, {"DDI", ddi}, {"UserID", colleagueId}});
    // While a seeded count is set, missedCallCount does not look at the history. It is raised by
    // hand so that the new call shows: a seed of 3 becomes 4.
    if (_seedMissed) ++*_seedMissed;
    return true;
}

// Adds one message to the first mailbox and returns its new count. If there is no mailbox one is
// made under the user's first number, starting from 0, so the first call returns 1.
int Company::newVoicemail() {
    if (_voicemails.isEmpty()) {
        const QJsonArray own = _user.value(QStringLiteral("Numbers")).toArray();
        _voicemails.append(QJsonObject{
            {"Mailbox", own.isEmpty() ? QString() : own.first().toObject().value(QStringLiteral("Number")).toString()},
            {"Count", 0}});
    }
    QJsonObject box = _voicemails.first().toObject();
    box.insert(QStringLiteral("Count"), box.value(QStringLiteral("Count")).toInt() + 1);
    // toObject gave a copy, so the changed mailbox has to be written back into the array.
    _voicemails.replace(0, box);
    return box.value(QStringLiteral("Count")).toInt();
}

// The profile is checked before anything is stored, so an unknown id leaves the old presence and
// its text in force.
bool Company::setOwnPresence(const QString& profileId, const QString& info) {
    if (profile(profileId).isEmpty()) return false;
    _presenceId = profileId;
    _presenceInfo = info;
    return true;
}

// The loop variable is a reference, so the change goes into the stored colleague and shows in
// later lists, searches and directories.
bool Company::setColleagueStatus(const QString& colleagueId, int status, const QString& presenceName) {
    for (QJsonObject& c : _colleagues) {
        if (c.value(QStringLiteral("ID")).toString() != colleagueId) continue;
        c.insert(QStringLiteral("Status"), status);
        c.insert(QStringLiteral("PresenceName"), presenceName);
        return true;
    }
    return false;
}

void Company::setForgiving(bool on) {
    _forgiving = on;
    // Other accounts answer their own requests, so a setting made here has to reach them as well;
    // the same holds for the two setters below.
    for (auto& other : _otherAccounts) other->setForgiving(on);
}

void Company::setCallControl(CallControl* control) {
    _callControl = control;
    for (auto& other : _otherAccounts) other->setCallControl(control);
}

void Company::setFixedPicture(const QByteArray& base64) {
    _fixedPicture = base64;
    for (auto& other : _otherAccounts) other->setFixedPicture(base64);
}

// Searches the other accounts by user name. This account itself is not considered, and null means
// that the name is none of theirs.
Company* Company::otherAccount(const QString& userName) const {
    for (const auto& other : _otherAccounts)
        if (other->_credentials && other->_credentials->first == userName) return other.get();
    return nullptr;
}

// A softphone may register if its session was handed out here and the extension is one of the
// user's softphone numbers. The account that issued the session decides alone; the others are
// asked when the session is unknown here.
bool Company::mayRegister(const QString& sessionId, const QString& extension) const {
    if (_sessionIds.contains(sessionId))
        return isSoftphoneEndpoint(_user.value(QStringLiteral("Numbers")).toArray(), extension);
    return std::any_of(_otherAccounts.begin(), _otherAccounts.end(),
                       [&](const std::unique_ptr<Company>& other) { return other->mayRegister(sessionId, extension); });
}

Reply Company::answer(const RecordedRequest& r) {
    // The other accounts are tried first because this one may have no credentials and would then
    // accept their requests as its own. They are built with credentials, so a request they do not
    // recognise falls through to this account.
    for (const auto& other : _otherAccounts)
        if (other->authorised(r)) return other->answer(r);
    if (!authorised(r)) return Reply::withStatus(401);
    const Endpoints::Match m = Endpoints::identify(r.verb, r.path);
    Reply reply = strictAnswer(r, m.name, m.args);
    // Substitutes are given for known operations that did not find their record. An address that
    // matches no operation stays a 404 even in forgiving mode, and a 400 is passed on as it is.
    if (reply.status == 404 && _forgiving && !m.name.isEmpty()) return forgive(r, m.name, m.args);
    return reply;
}

// Answers for a record that does not exist with the data of one that does. Other reads stay 404,
// while operations with another verb are reported as done although nothing is changed.
Reply Company::forgive(const RecordedRequest& r, const QString& op, const QStringList& args) {
    const QString id = args.value(0);
    auto firstWithId = [&](QJsonObject record, const QString& key) {
        if (record.isEmpty()) return notFound();
        // The id asked for is written into the borrowed record, so a client that compares the two
        // finds what it asked for.
        record.insert(key, id);
        return ok(record);
    };
    if (op == QLatin1String("GetUser")) return firstWithId(userRecord(), QStringLiteral("ID"));
    if (op == QLatin1String("GetUserPreferences")) return ok(_preferences);
    if (op == QLatin1String("GetCallHistory")) return ok(callHistoryPage(1, 50));
    if (op == QLatin1String("GetPresenceProfile"))
        return firstWithId(_profiles.isEmpty() ? QJsonObject() : _profiles.last(), QStringLiteral("Id"));
    if (op == QLatin1String("GetUserContact"))
        return firstWithId(_colleagues.isEmpty() ? QJsonObject() : summaryOf(colleagueIds().first(), QString()), QStringLiteral("ID"));
    if (op == QLatin1String("GetContactRecord")) {
        if (_records.isEmpty()) return notFound();
        QJsonObject record = _records.first();
        // Record ids are numbers; an id that is not one becomes 0.
        record.insert(QStringLiteral("Id"), id.toInt());
        return ok(record);
    }
    if (op == QLatin1String("GetDirectoryItems")) return _directories.isEmpty() ? notFound() : ok(itemsOf(_directories.first()));
    if (op == QLatin1String("GetChatID"))
        return _conversations.isEmpty() ? notFound() : ok(_conversations.first().record.value(QStringLiteral("ID")));
    if (op == QLatin1String("GetChatByID") || op == QLatin1String("GetMessagesForConversation")) {
        if (_conversations.isEmpty()) return notFound();
        // The request is sent through answer again with the id of the first conversation in its
        // address. Query and headers are kept, so a date bound still applies and the sign-in is
        // checked as before.
        RecordedRequest again = r;
        const QString known = _conversations.first().record.value(QStringLiteral("ID")).toString();
        // The id is percent-encoded because a slash or blank in it would otherwise change how the
        // address is split up.
        again.path = QStringLiteral("chat/conversation/") + QString::fromUtf8(QUrl::toPercentEncoding(known)) +
                     (op == QLatin1String("GetChatByID") ? QString() : QStringLiteral("/messages"));
        return answer(again);
    }
    if (r.verb == QLatin1String("GET")) return notFound();
    return empty();
}

Reply Company::strictAnswer(const RecordedRequest& r, const QString& op, const QStringList& args) {
    // A missing argument reads as an empty text, so the lookups below end in 404 and no index can
    // run past the list.
    const QString arg0 = args.value(0);
    const QString uid = _session.userId;
    bool good = false;

    if (op == QLatin1String("CreateSession")) {
        ++_sessionsCreated;
        // A seed that names a prefix gets ids a test can predict; otherwise they are as unguessable as a real server's.
        const QString sessionId = _session.sessionIdPrefix.isEmpty()
                                      ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                      : _session.sessionIdPrefix + QString::number(_sessionsCreated);
        // Remembered for mayRegister, which ties a softphone to this account by the session id it
        // shows. Sessions add up; a new one does not end those before it.
        _sessionIds.insert(sessionId);
        QJsonObject s{{"SessionID", sessionId},
                      {"UserID", uid},
                      {"GcmProjectID", _session.gcmProjectId},
                      {"DialPlanCulture", _session.dialPlanCulture},
                      {"RequiresGcmTokenUpdate", _session.requiresGcmTokenUpdate},
                      {"ServerCapabilities", QJsonArray::fromStringList(_session.serverCapabilities)}};
        // Aliases and version are sent when the seed had them. A client can thus be shown a server
        // that does not know these fields at all.
        if (_session.serverAliases) s.insert(QStringLiteral("ServerAliases"), QJsonArray::fromStringList(*_session.serverAliases));
        if (_session.serverVersion) s.insert(QStringLiteral("ServerVersion"), *_session.serverVersion);
        return ok(s);
    }
    if (op == QLatin1String("HelloWorld")) return ok(QStringLiteral("Hello World"));
    if (op == QLatin1String("RegisterPushToken")) {
        _pushRegistration = r.body;
        return Reply::json("true");
    }
    if (op == QLatin1String("RefreshBadgeNotification")) return empty();
    if (op == QLatin1String("SendLogFile")) return _logUpload.take(r.body);
    if (op == QLatin1String("SetMobileDiagnostics")) {
        // The flag is on for the exact text "true"; any other value, or none, turns it off. It is
        // stored in the user record and goes out with it.
        _user.insert(QStringLiteral("DiagnosticsEnabled"), r.queryValue(QStringLiteral("enabled")) == QLatin1String("true"));
        return empty();
    }
    if (op == QLatin1String("GetSiteInfo")) return ok(_site);

    if (op == QLatin1String("GetProfileImage"))
        return Reply::text(picture(arg0, r.hasQueryKey(QStringLiteral("size")) ? r.queryValue(QStringLiteral("size")).toInt() : 96));
    if (op == QLatin1String("SetUserProfileImage")) {
        // An empty reason means that the picture is accepted. Otherwise the reason goes back in
        // Detail with status 400 and the old picture stays.
        if (const QString why = ProfileImageCheck::refusal(r.body); !why.isEmpty())
            return Reply::json(QJsonDocument(QJsonObject{{"Detail", QString(QStringLiteral("InvalidProfileImage: ") + why)}}).toJson(QJsonDocument::Compact), 400);
        _uploadedPicture = r.body;
        // The time of the upload becomes part of the user record, where a client can see that the
        // picture has changed.
        _user.insert(QStringLiteral("profileImageLastUpdated"), QString::number(nowMs()));
        return empty();
    }
    if (op == QLatin1String("GetUserPreferences")) return arg0 == uid ? ok(_preferences) : notFound();
    if (op == QLatin1String("SetUserPreferences")) {
        if (arg0 != uid) return notFound();
        // The new preferences take the place of the old ones as a whole; keys that are not sent
        // again are gone. A body that is no object leaves the old ones untouched.
        const QJsonObject prefs = parseObject(r.body, &good);
        if (!good) return badRequest();
        _preferences = prefs;
        return empty();
    }
    if (op == QLatin1String("GetUser")) {
        // The user's own id gives the full record with presence, directories and counts. A
        // colleague's id gives four fields, with the department sent as the business unit.
        if (arg0 == uid) return ok(userRecord());
        const QJsonObject person = colleague(arg0);
        if (person.isEmpty()) return notFound();
        return ok(QJsonObject{{"ID", arg0},
                              {"FullName", person.value(QStringLiteral("Name"))},
                              {"BusinessUnitID", person.value(QStringLiteral("Department"))},
                              {"Numbers", person.value(QStringLiteral("Numbers"))}});
    }
    if (op == QLatin1String("SetLastSeenRecID")) {
        if (arg0 != uid) return notFound();
        _lastSeenRecId = r.queryValue(QStringLiteral("lastSeenRecID")).toDouble();
        // A seeded count would hide the effect of this call, so it is dropped and the calls are
        // counted against the new number from here on.
        _seedMissed.reset();
        return empty();
    }
    if (op == QLatin1String("GetUserContact")) {
        const QJsonObject s = summaryOf(arg0, QString());
        return s.isEmpty() ? notFound() : ok(s);
    }
    if (op == QLatin1String("GetCallHistory")) {
        if (arg0 != uid) return notFound();
        const int page = r.hasQueryKey(QStringLiteral("page")) ? r.queryValue(QStringLiteral("page")).toInt() : 1;
        const int size = r.hasQueryKey(QStringLiteral("pageSize")) ? r.queryValue(QStringLiteral("pageSize")).toInt() : 50;
        // The size is held between 1 and 500, so 0 is served as 1 and 9999 as 500.
        return ok(callHistoryPage(page, qBound(1, size, 500)));
    }

    if (op == QLatin1String("SetPresenceProfile")) {
        if (arg0 != uid) return notFound();
        // An unknown profile ends the request here, before the message number and the applied
        // presence are touched.
        if (!setOwnPresence(r.queryValue(QStringLiteral("profileID")), r.queryValue(QStringLiteral("additionalInfo"))))
            return notFound();
        const QString dnd = r.queryValue(QStringLiteral("dndMessage"));
        // No message chosen is stored as null, the same form the constructor uses when the seed
        // names none.
        _dndNumber = dnd.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(dnd);
        _appliedPresence.applied(_presenceId, _presenceInfo, dnd, r.queryValue(QStringLiteral("forwardDest")));
        return empty();
    }
    if (op == QLatin1String("GetPresenceProfilesForUser")) {
        QJsonArray all;
        for (const QJsonObject& p : _profiles) all.append(p);
        return ok(all);
    }
    if (op == QLatin1String("GetIsPresenceProfileInSync")) return Reply::json(_appliedPresence.nextSyncAnswer().toUtf8());
    if (op == QLatin1String("GetPresenceProfile")) {
        const QJsonObject p = profile(arg0);
        return p.isEmpty() ? notFound() : ok(p);
    }
    if (op == QLatin1String("SavePresenceProfile")) {
        QJsonObject p = parseObject(r.body, &good);
        if (!good) return badRequest();
        // The rules are checked before it is known whether the profile is new or existing, so both
        // kinds are held to them.
        if (const QString why = ProfileRules::refusal(p, _dndMessages); !why.isEmpty()) return ProfileRules::fault(why);
        QString id = arg0;
        // An address without an id creates a profile under a random one. Id and UserId are written
        // over those in the body, so a client cannot choose them.
        if (id.isEmpty()) {
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            p.insert(QStringLiteral("Id"), id);
            p.insert(QStringLiteral("UserId"), uid);
            _profiles.append(p);
            return ok(id);
        }
        for (QJsonObject& existing : _profiles) {
            if (existing.value(QStringLiteral("Id")).toString() != id) continue;
            // The stored profile is replaced whole, and the id from the address wins over one in
            // the body.
            p.insert(QStringLiteral("Id"), id);
            p.insert(QStringLiteral("UserId"), uid);
            existing = p;
            return ok(id);
        }
        return notFound();
    }
    if (op == QLatin1String("DeletePresenceProfile")) {
        // removeIf leaves the list as it is when nothing matches, so an unchanged length means
        // that the profile did not exist.
        const auto before = _profiles.size();
        _profiles.removeIf([&](const QJsonObject& p) { return p.value(QStringLiteral("Id")).toString() == arg0; });
        if (_profiles.size() == before) return notFound();
        // The profile in force cannot vanish from under the user: the first one left takes over.
        if (_presenceId == arg0) _presenceId = _profiles.isEmpty() ? QString() : _profiles.first().value(QStringLiteral("Id")).toString();
        return empty();
    }
    if (op == QLatin1String("GetDndMessageList")) return ok(_dndMessages);

    if (op == QLatin1String("GetAllUserItems")) {
        QJsonArray all;
        // "(site)" is the id under which the list of all colleagues is known; GetDirectoryItems
        // leads here when asked for it.
        for (const QString& id : colleagueIds()) all.append(summaryOf(id, QStringLiteral("(site)")));
        return ok(all);
    }
    if (op == QLatin1String("SearchContacts")) {
        // Without maxrecords up to 100 entries are returned. A larger wish is held to 1000 and a
        // negative one to 0, which gives an empty list.
        const int max = r.hasQueryKey(QStringLiteral("maxrecords")) ? r.queryValue(QStringLiteral("maxrecords")).toInt() : 100;
        return ok(searchContacts(r.queryValue(QStringLiteral("search")), qBound(0, max, 1000)));
    }
    if (op == QLatin1String("GetDirectoryItems")) {
        if (arg0 == QLatin1String("(site)")) return strictAnswer(r, QStringLiteral("GetAllUserItems"), {});
        const Directory* d = directory(arg0);
        return d ? ok(itemsOf(*d)) : notFound();
    }
    if (op == QLatin1String("AddToDirectory") || op == QLatin1String("RemoveFromDirectory")) {
        Directory* d = directory(arg0);
        if (!d) return notFound();
        const QJsonObject item = parseObject(r.body, &good);
        if (!good) return badRequest();
        // The key may come as a number or a text and is compared as text, like the items in the
        // seed.
        const QString key = item.value(QStringLiteral("ItemKey")).toVariant().toString();
        // Personal directories are refused because their contents follow from the records; a key
        // added to their items would not show.
        if (key.isEmpty() || d->kind == QLatin1String("personal")) return badRequest();
        if (op == QLatin1String("AddToDirectory")) {
            // Somebody who does not exist cannot be added, and adding a key twice leaves one
            // entry. Removing a key that is not there counts as done.
            if (summaryOf(key, QString()).isEmpty()) return notFound();
            if (!d->items.contains(key)) d->items.append(key);
        } else {
            d->items.removeAll(key);
        }
        return empty();
    }
    if (op == QLatin1String("GetContactRecord")) {
        const QJsonObject record = personalRecord(arg0);
        return record.isEmpty() ? notFound() : ok(record);
    }
    if (op == QLatin1String("CreateContactRecord") || op == QLatin1String("UpdateContactRecord")) {
        QJsonObject record = parseObject(r.body, &good);
        // A body that cannot be read is answered with the same fault as a record without a name.
        if (!good || record.value(QStringLiteral("Name")).toString().isEmpty()) return missingName();
        if (op == QLatin1String("CreateContactRecord")) {
            // One above the highest id in use: 2 and 5 give 6, an empty list gives 1.
            int next = 1;
            for (const QJsonObject& e : _records) next = std::max(next, e.value(QStringLiteral("Id")).toInt() + 1);
            record.insert(QStringLiteral("Id"), next);
            // The directory named in the record is used if it is a personal one; otherwise the
            // first personal directory takes the record. Without any, the request is refused
            // before the record is stored.
            const Directory* personal = directory(record.value(QStringLiteral("DirectoryID")).toString());
            if (!personal || personal->kind != QLatin1String("personal")) personal = directoryOfKind(QStringLiteral("personal"));
            if (!personal) return badRequest();
            record.insert(QStringLiteral("DirectoryID"), personal->record.value(QStringLiteral("ID")));
            _records.append(record);
            return empty();
        }
        for (QJsonObject& e : _records) {
            if (QString::number(e.value(QStringLiteral("Id")).toInt()) != arg0) continue;
            // Id and directory are kept from the stored record, so an update cannot renumber a
            // contact or move it elsewhere. The remaining fields are replaced by those sent.
            record.insert(QStringLiteral("Id"), e.value(QStringLiteral("Id")));
            record.insert(QStringLiteral("DirectoryID"), e.value(QStringLiteral("DirectoryID")));
            e = record;
            return empty();
        }
        return notFound();
    }
    if (op == QLatin1String("DeleteContactRecord")) {
        const QString key = args.value(1);
        const auto before = _records.size();
        // Directory and id must both match, so a right id under the wrong directory is a 404 and
        // deletes nothing.
        _records.removeIf([&](const QJsonObject& e) {
            return e.value(QStringLiteral("DirectoryID")).toString() == arg0 &&
                   QString::number(e.value(QStringLiteral("Id")).toInt()) == key;
        });
        if (_records.size() == before) return notFound();
        // The key must also leave the favourites. Ids are given as highest plus one, so after
        // record 3 of 3 is deleted the next one made is 3 again and would otherwise be a favourite
        // from the start.
        for (Directory& d : _directories) d.items.removeAll(key);
        return empty();
    }

    if (op == QLatin1String("MakeLinkaroCall")) {
        const QString number = r.queryValue(QStringLiteral("number"));
        if (number.isEmpty()) return badRequest();
        // Both stay empty when no colleague has exactly this number; the call is then entered as
        // external, without a name and with a null user.
        QString name, other;
        for (const QJsonObject& c : _colleagues)
            for (const QJsonValue& n : c.value(QStringLiteral("Numbers")).toArray())
                if (n.toObject().value(QStringLiteral("Number")).toString() == number) {
                    name = c.value(QStringLiteral("Name")).toString();
                    other = c.value(QStringLiteral("ID")).toString();
                }
        // The call is entered as made and answered for one second. No call is set up through the
        // call control here.
        addCall(QJsonObject{{"IsOutgoing", true}, {"TalkSeconds", 1}, {"Name", name}, {"Number", number},
                            {"DisplayNumber", number}, {"DDI", number}, {"IsInternal", !other.isEmpty()},
                            {"UserID", other.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(other)}});
        return empty();
    }

    if (op == QLatin1String("GetChatList")) return ok(conversations());
    if (op == QLatin1String("GetChatID")) {
        const QString other = r.queryValue(QStringLiteral("otherUserID"));
        // For a colleague the conversation is started if need be. For anyone else an existing one
        // is found but none is created, so an unknown user is a 404.
        if (colleague(other).isEmpty()) {
            for (const Conversation& c : _conversations)
                if (c.record.value(QStringLiteral("OtherUserID")).toString() == other) return ok(c.record.value(QStringLiteral("ID")));
            return notFound();
        }
        return ok(conversationWith(other).record.value(QStringLiteral("ID")));
    }
    if (op == QLatin1String("GetChatByID")) {
        const Conversation* c = conversation(arg0);
        return c ? ok(conversationRecord(*c)) : notFound();
    }
    if (op == QLatin1String("GetMessagesForConversation")) {
        const Conversation* c = conversation(arg0);
        if (!c) return notFound();
        // The bound itself is left out: asking with the time of the last message received brings
        // the later ones and not that one again.
        const auto from = clientDate(r.queryValue(QStringLiteral("dateFrom")));
        QJsonArray out;
        for (QJsonObject msg : c->messages) {
            if (from && msg.value(QStringLiteral("_ms")).toDouble() <= double(*from)) continue;
            // The loop works on copies, so the private keys are missing from the answer and stay
            // in the stored messages.
            msg.remove(QStringLiteral("_ms"));
            msg.remove(QStringLiteral("_read"));
            out.append(msg);
        }
        return ok(out);
    }
    if (op == QLatin1String("SendChatMessage")) {
        Conversation* c = conversation(arg0);
        if (!c) return notFound();
        const QJsonObject in = parseObject(r.body, &good);
        const QString text = in.value(QStringLiteral("Message")).toString();
        // A message needs a text; an unreadable body and an empty Message are refused alike, and
        // the conversation stays unchanged.
        if (!good || text.isEmpty()) return badRequest();
        const qint64 at = nowMs();
        const QString other = c->record.value(QStringLiteral("OtherUserID")).toString();
        c->messages.append(QJsonObject{{"ID", nextId(QStringLiteral("m-"))},
                                       {"SenderID", uid},
                                       {"ReceiverID", other},
                                       {"Message", text},
                                       {"SentDate", serverDate(at, false)},
                                       {"_ms", double(at)},
                                       {"_read", true}});
        // Writing into a hidden conversation shows it in the list again.
        c->hidden = false;
        return empty();
    }
    if (op == QLatin1String("MarkChatItemsAsRead")) {
        Conversation* c = conversation(arg0);
        if (!c) return notFound();
        // Here the bound is included: a message sent exactly at dateTo is marked too. Without a
        // bound the whole conversation is marked.
        const auto to = clientDate(r.queryValue(QStringLiteral("dateTo")));
        for (QJsonObject& msg : c->messages)
            if (!to || msg.value(QStringLiteral("_ms")).toDouble() <= double(*to)) msg.insert(QStringLiteral("_read"), true);
        _seedUnread.reset();
        return empty();
    }
    if (op == QLatin1String("HideChatConversation")) {
        Conversation* c = conversation(arg0);
        if (!c) return notFound();
        // The messages are kept. The conversation leaves the list and the unread count until the
        // next message in either direction brings it back.
        c->hidden = true;
        _seedUnread.reset();
        return empty();
    }
    if (op.startsWith(QLatin1String("Sip_"))) return callControl(r, op, args);
    return notFound();
}

// Turns a REST call operation into a gateway command for the softphone of the caller's session.
// With no call control attached it is reported as done and nothing happens.
Reply Company::callControl(const RecordedRequest& r, const QString& op, const QStringList& args) {
    if (!_callControl) return empty();
    // Each REST operation is the gateway command of the same meaning: the call id from the
    // address, then what the query names.
    struct Command {
        const char* op;
        const char* name;
        const char* query;  // the query key of the argument after the call id (or the only one)
        // True when the id of a call in the address is the first argument of the command.
        bool callId;
    };
    // The names are listed in pairs since they cannot be had by cutting off Sip_:
    // SetFailoverDevice is written SetFailOverDevice on the gateway's side.
    static const Command kCommands[] = {
        {"Sip_Call", "Call", "number", false},
        {"Sip_SendDigits", "SendDigits", "digits", false},
        {"Sip_SetFailoverDevice", "SetFailOverDevice", "device", false},
        {"Sip_HandOff", "HandOff", "device", false},
        {"Sip_HangUp", "HangUp", nullptr, true},
        {"Sip_Accept", "Accept", nullptr, true},
        {"Sip_Reject", "Reject", nullptr, true},
        {"Sip_Hold", "Hold", nullptr, true},
        {"Sip_Retrieve", "Retrieve", nullptr, true},
        {"Sip_TransferAnnounced", "TransferAnnounced", "enquiryCallId", true},
        {"Sip_TransferBlind", "TransferBlind", "number", true},
    };
    for (const Command& c : kCommands) {
        if (op != QLatin1String(c.op)) continue;
        QVariantList commandArgs;
        // The order of the arguments is fixed: Sip_TransferBlind for call 7 with number=201
        // becomes TransferBlind with "7" and "201", while Sip_Hold passes the call id alone.
        if (c.callId) commandArgs << args.value(0);
        if (c.query) {
            // The key has to be there, but its value may be empty and is then passed on for the
            // gateway to judge.
            if (!r.hasQueryKey(QLatin1String(c.query))) return badRequest();
            commandArgs << r.queryValue(QLatin1String(c.query));
        }
        // The softphone is found by the session named in the request's header. If none is
        // connected under it, the command was not run and the answer is a 500 with the reason.
        if (!_callControl->runForSession(r.header(QStringLiteral("SessionID")), QLatin1String(c.name), commandArgs))
            return Reply::text("No softphone is registered for this session", 500);
        return empty();
    }
    // Reached by an operation that begins with Sip_ but has no line in the table.
    return notFound();
}

} // namespace qsvsim

namespace qsvsim {

// Makes a directory of count invented entries, or refills the one that already has this id,
// whatever its kind was. A count below 0 is taken as 0 and leaves an empty directory.
void Company::addGeneratedDirectory(const QString& id, const QString& name, int count) {
    Directory* d = directory(id);
    if (!d) {
        _directories.append(Directory{});
        // Taken after the append, because appending can move the list's elements and would leave
        // an older pointer hanging.
        d = &_directories.last();
    }
    // The old entries leave the index before they are replaced; otherwise a smaller refill would
    // leave people who can still be looked up but are in no directory.
    for (const QJsonValue& e : d->entries) _generated.remove(e.toObject().value(QStringLiteral("ID")).toString());
    d->kind = QStringLiteral("generated");
    d->record = QJsonObject{{"ID", id}, {"Name", name}, {"Type", 0}, {"IsPersonal", false},
                            {"IsReadOnly", true}, {"IsGlobal", true}};
    d->entries = generatedDirectoryEntries(id, std::max(0, count));
    // summaryOf finds entries by their id through this index, so a search over a large directory
    // does not walk the entries again for each key.
    for (const QJsonValue& e : d->entries) _generated.insert(e.toObject().value(QStringLiteral("ID")).toString(), e.toObject());
}

} // namespace qsvsim
