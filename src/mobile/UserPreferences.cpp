/*
 * Turns the server's preferences JSON into a record and back without losing members the client
 * does not know, and holds the one current record for the process. FromJSON fills the known
 * properties and then keeps what is left over; toJSON starts from those leftovers and lays the
 * known values on top. setCurrentPrefs swaps the shared pointer first and tells listeners last, so
 * a listener that calls CurrentPrefs gets the new record.
 */
#include "UserPreferences.h"

#include "platform/json/JsonReader.h"
#include "platform/json/ListType.h"
#include "util/json/JsonEncoder.h"

#include <QJsonArray>

namespace {

struct Statics {
    UserPreferences* current = nullptr;
    bool currentOwned = false;
    platform::EventDispatcher events;
};

Statics& statics() {
    // Allocated once and left allocated, so it stays usable while other static objects are
    // destroyed at exit.
    static auto* s = new Statics;
    return *s;
}

} // namespace

UserPreferences::UserPreferences(QObject* parent) : QObject(parent) {
    platform::json::registerListType<ContactNumber*>();
}

void UserPreferences::setOutsideNumbers(const QList<ContactNumber*>& numbers) {
    if (numbers == _outsideNumbers) return;
    for (ContactNumber* n : numbers)
        if (n && !n->parent()) n->setParent(this);
    for (ContactNumber* n : _outsideNumbers)
        if (n && n->parent() == this && !numbers.contains(n)) n->deleteLater();
    _outsideNumbers = numbers;
    emit OutsideNumbersChanged();
}

UserPreferences* UserPreferences::CurrentPrefs() {
    return statics().current;
}

void UserPreferences::setCurrentPrefs(UserPreferences* prefs) {
    Statics& s = statics();
    if (prefs == s.current) return;
    UserPreferences* old = s.current;
    const bool oldOwned = s.currentOwned;
    s.current = prefs;
    // Ownership is decided here, at the swap: giving prefs a parent later does not change it.
    s.currentOwned = prefs && !prefs->parent();
    if (old && oldOwned) old->deleteLater();
    s.events.dispatchEvent(platform::Event(QString::fromLatin1(CURRENT_PREFS_CHANGED)));
}

platform::EventDispatcher& UserPreferences::staticEventDispatcher() {
    return statics().events;
}

UserPreferences* UserPreferences::FromJSON(const QString& json, QObject* parent) {
    const QJsonValue parsed = platform::json::JsonReader::parse(json);
    UserPreferences* prefs = platform::json::readValue<UserPreferences>(parsed, parent);
    if (parsed.isObject()) {
        QJsonObject unknown = parsed.toObject();
        for (const auto& member : platform::json::RecordType::of<UserPreferences>().members()) unknown.remove(member.key);
        prefs->_unknownMembers = unknown;
        // The reader makes one number per element, in order, so each keeps what its own element
        // holds beyond the members the client knows.
        const QJsonArray entries = parsed.toObject().value(QStringLiteral("OutsideNumbers")).toArray();
        const QList<ContactNumber*> numbers = prefs->OutsideNumbers();
        for (qsizetype i = 0; i < numbers.size() && i < entries.size(); ++i)
            if (numbers.at(i) && entries.at(i).isObject()) numbers.at(i)->keepOtherMembers(entries.at(i).toObject());
    }
    return prefs;
}

QJsonValue UserPreferences::toJSON() const {
    // Known members are inserted over this copy, so where a name occurs in both, the typed value
    // wins.
    QJsonObject out = _unknownMembers;
    const platform::json::Record record(const_cast<UserPreferences*>(this));
    for (const auto& member : record.type()->members()) {
        if (!member.readable || member.transient || member.isTypeHint) continue;
        // Encoding to text and parsing it again gives the value in the form JsonEncoder writes.
        out.insert(member.name, platform::json::JsonReader::parse(JsonEncoder(record.read(member)).getString()));
    }
    return out;
}
