#include "UserPreferences.h"

#include "platform/json/JsonReader.h"
#include "platform/json/ListType.h"

namespace {

struct Statics {
    UserPreferences* current = nullptr;
    bool currentOwned = false;
    platform::EventDispatcher events;
};

Statics& statics() {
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
    s.currentOwned = prefs && !prefs->parent();
    if (old && oldOwned) old->deleteLater();
    s.events.dispatchEvent(platform::Event(QString::fromLatin1(CURRENT_PREFS_CHANGED)));
}

platform::EventDispatcher& UserPreferences::staticEventDispatcher() {
    return statics().events;
}

UserPreferences* UserPreferences::FromJSON(const QString& json, QObject* parent) {
    return platform::json::read<UserPreferences>(json, parent);
}
