/*
 * Turns one key/value entry of a profile into a setting object of the matching class and turns
 * such an object back into JSON. The text before ":#" in "__type" picks the class through create,
 * and fill then copies the declared members by name and keeps the rest in a side map. jsonMembers
 * merges both sets again, so an entry of an unknown kind survives the round trip. Subclasses
 * extend jsonMembers where a member needs its own JSON form.
 */
#include "dto/presence/BasePresenceSetting.h"

#include "dto/RecordTypes.h"
#include "dto/presence/DndPresenceSetting.h"
#include "dto/presence/ForwardPresenceSetting.h"
#include "dto/presence/StatusPresenceSetting.h"
#include "dto/presence/VuxPresenceSetting.h"
#include "platform/json/JsonReader.h"

#include <QMetaProperty>

namespace {

// The side map is itself a declared property, so it must be left out by name when the members are
// written flat.
const QString kOtherMembers = QStringLiteral("__otherMembers");

// Converts the common member types directly, chiefly to keep a null text apart from an empty one.
QJsonValue jsonOf(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::QString: {
            const QString text = value.toString();
            // A QJsonValue made straight from a null QString would be an empty string, so null is
            // written explicitly.
            return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
        }
        case QMetaType::Bool: return value.toBool();
        case QMetaType::Int: return value.toInt();
        case QMetaType::Double: return value.toDouble();
        default: return QJsonValue::fromVariant(value);
    }
}

} // namespace

BasePresenceSetting::BasePresenceSetting(QObject* parent) : QObject(parent) {}

void BasePresenceSetting::setTypeHint(const QString& typeHint) {
    if (RecordProperty::same(_typeHint, typeHint)) return;
    _typeHint = typeHint;
    emit typeHintChanged();
}

QString BasePresenceSetting::kindName(const QString& typeHint) {
    // "dndpresencedetailstate:#X" gives "dndpresencedetailstate"; a text without ":#" gives null,
    // and one that starts with it gives an empty name. fromEntry treats both as unknown.
    const qsizetype cut = typeHint.indexOf(QStringLiteral(":#"));
    return cut < 0 ? QString() : typeHint.left(cut);
}

QString BasePresenceSetting::typeHintFor(const QString& kindName) {
    return kindName + QStringLiteral(":#") + QLatin1String(NAMESPACE);
}

BasePresenceSetting* BasePresenceSetting::create(const QString& kindName, QObject* parent) {
    BasePresenceSetting* setting = nullptr;
    // The group and chat kinds share one class, so only the type hint tells their settings apart.
    if (kindName == QLatin1String(DND_KIND))
        setting = new DndPresenceSetting(parent);
    else if (kindName == QLatin1String(UCD_KIND) || kindName == QLatin1String(CHAT_KIND))
        setting = new StatusPresenceSetting(parent);
    else if (kindName == QLatin1String(FORWARD_KIND))
        setting = new ForwardPresenceSetting(parent);
    else if (kindName == QLatin1String(VUX_KIND))
        setting = new VuxPresenceSetting(parent);
    if (setting) setting->setTypeHint(typeHintFor(kindName));
    return setting;
}

BasePresenceSetting* BasePresenceSetting::fromEntry(const QVariantMap& entry, QObject* parent) {
    const QString kind = kindName(entry.value(QStringLiteral("__type")).toString());
    BasePresenceSetting* setting = kind.isEmpty() ? nullptr : create(kind, parent);
    if (!setting) setting = new BasePresenceSetting(parent);
    // The entry's own "__type" replaces the client's, and is absent again when it was absent.
    setting->setTypeHint(QString());
    // Runs last, over the defaults that the constructor set, so a member missing from the entry
    // keeps its default.
    setting->fill(entry);
    return setting;
}

void BasePresenceSetting::fill(const QVariantMap& entry) {
    RecordTypes::registerAll();  // the routing entries' list type
    platform::json::JsonReader::fill(this, QJsonObject::fromVariantMap(entry));
    // metaObject() is virtual, so the members of the actual subclass count as declared, not just
    // those of this class.
    const platform::json::RecordType* type = platform::json::RecordType::forMetaObject(metaObject());
    QVariantMap others = _otherMembers;  // those of a stored setting came back in their own member
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (!type->member(it.key())) others.insert(it.key(), it.value());
    _otherMembers = others;
}

QJsonObject BasePresenceSetting::jsonMembers() const {
    QJsonObject out;
    // Kept members go in first because insert replaces an existing key, which lets the declared
    // ones below overwrite them.
    for (auto it = _otherMembers.begin(); it != _otherMembers.end(); ++it) out.insert(it.key(), QJsonValue::fromVariant(it.value()));
    // Declared members win over kept ones of the same name.
    const QMetaObject* mo = metaObject();
    const platform::json::RecordType* type = platform::json::RecordType::forMetaObject(mo);
    // Starting after QObject's own properties leaves out objectName, which is no part of the
    // record.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        if (name == kOtherMembers || !p.isReadable() || type->isTransient(name)) continue;
        out.insert(name, jsonOf(p.read(this)));
    }
    return out;
}
