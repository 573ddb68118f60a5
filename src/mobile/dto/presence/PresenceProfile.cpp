/*
 * Keeps a profile's detail settings as one list that both the typed views and the writer use.
 * Setting the list runs entries through adopt, which makes maps into owned objects, and then
 * discards replaced objects and stale views. typedView searches the list for a kind, converts or
 * appends an entry when needed, and caches the result. Calling a view getter can therefore change
 * the list and emit its signal.
 */
#include "dto/presence/PresenceProfile.h"

#include "dto/RecordTypes.h"
#include "dto/presence/PresenceProfileSummary.h"
#include "platform/json/JsonReader.h"
#include "platform/json/RecordType.h"

#include <QJsonObject>

#include <QMetaType>
#include <QSet>

namespace {

struct ViewKind {
    const char* kind;
    const QMetaObject* metaObject;
};

// Indexed by PresenceProfile's View enum, so the rows must stay in its order: Dnd, Ucd, Chat,
// Forward, Vux. There is no range check.
const ViewKind& viewKind(int view) {
    static const ViewKind kinds[] = {
        {BasePresenceSetting::DND_KIND, &DndPresenceSetting::staticMetaObject},
        {BasePresenceSetting::UCD_KIND, &StatusPresenceSetting::staticMetaObject},
        {BasePresenceSetting::CHAT_KIND, &StatusPresenceSetting::staticMetaObject},
        {BasePresenceSetting::FORWARD_KIND, &ForwardPresenceSetting::staticMetaObject},
        {BasePresenceSetting::VUX_KIND, &VuxPresenceSetting::staticMetaObject},
    };
    return kinds[view];
}

bool isObject(const QVariant& v) { return v.metaType().flags().testFlag(QMetaType::PointerToQObject); }
bool isMap(const QVariant& v) { return v.metaType() == QMetaType::fromType<QVariantMap>(); }

// Reads the hint from a setting object or a plain map alike; anything else gives null, which
// matches no kind.
QString typeHintOf(const QVariant& entry) {
    if (isObject(entry)) {
        if (auto* s = qobject_cast<BasePresenceSetting*>(entry.value<QObject*>())) return s->typeHint();
        return {};
    }
    if (isMap(entry)) return entry.toMap().value(QStringLiteral("__type")).toString();
    return {};
}

// Stores a setting under the base pointer type whatever its class, so the list's entries have one
// form.
QVariant hold(BasePresenceSetting* setting) { return QVariant::fromValue(setting); }

} // namespace

PresenceProfile::PresenceProfile(QObject* parent) : QObject(parent) {}

PresenceProfile* PresenceProfile::FromJSON(const QString& json, QObject* parent) {
    RecordTypes::registerAll();
    PresenceProfile* profile = platform::json::read<PresenceProfile>(json, parent);
    // The text is parsed a second time because the typed read gives only the declared members;
    // this pass collects the remaining ones for writing back.
    const QJsonValue parsed = platform::json::JsonReader::parse(json);
    if (profile && parsed.isObject()) {
        const platform::json::RecordType* type = platform::json::RecordType::forMetaObject(profile->metaObject());
        const QJsonObject members = parsed.toObject();
        QVariantMap others;
        for (auto it = members.begin(); it != members.end(); ++it)
            if (!type->member(it.key())) others.insert(it.key(), it.value().toVariant());
        profile->setOtherMembers(others);
    }
    return profile;
}

QVariant PresenceProfile::adopt(const QVariant& entry) {
    if (isMap(entry)) return hold(BasePresenceSetting::fromEntry(entry.toMap(), this));
    if (isObject(entry)) {
        QObject* o = entry.value<QObject*>();
        if (auto* s = qobject_cast<BasePresenceSetting*>(o)) {
            // Only an orphan is taken over. A setting that already has another parent stays with
            // it, and the cleanup in setPresenceDetailState then leaves it alone.
            if (!s->parent()) s->setParent(this);
            return hold(s);
        }
    }
    // Null entries, and anything that is not a setting, go back to the server as they came.
    return entry;
}

void PresenceProfile::setPresenceDetailState(const QVariantList& entries) {
    QVariantList converted;
    converted.reserve(entries.size());
    // The objects of the new list, so that a setting present in both lists is not deleted. With
    // old entries A and B and new entries B and a map, B stays, the map becomes a new object and A
    // is deleted.
    QSet<QObject*> kept;
    for (const QVariant& e : entries) {
        QVariant c = adopt(e);
        if (isObject(c)) kept.insert(c.value<QObject*>());
        converted.append(c);
    }
    for (const QVariant& old : std::as_const(_detailState)) {
        if (!isObject(old)) continue;
        QObject* o = old.value<QObject*>();
        // Deletion waits for the event loop, so code still holding the old setting in the current
        // call, such as a binding, does not lose it at once.
        if (o && o->parent() == this && !kept.contains(o)) o->deleteLater();
    }
    _detailState = converted;
    // A view kept from the old list would take edits that are never written.
    for (BasePresenceSetting*& view : _views)
        if (view && !kept.contains(view)) view = nullptr;
    emit PresenceDetailStateChanged();
}

BasePresenceSetting* PresenceProfile::typedView(View view) {
    // The cached pointer stays valid because setPresenceDetailState clears views whose setting has
    // left the list.
    if (_views[view]) return _views[view];
    const ViewKind& vk = viewKind(view);
    // Including ":#" makes the whole kind name match, not just a longer name that begins the same
    // way.
    const QString prefix = QLatin1String(vk.kind) + QStringLiteral(":#");
    BasePresenceSetting* setting = nullptr;
    bool changed = false;
    for (qsizetype i = 0; i < _detailState.size(); ++i) {
        const QVariant& entry = _detailState.at(i);
        if (!entry.isValid() || entry.isNull()) continue;
        if (!typeHintOf(entry).startsWith(prefix)) continue;
        if (isObject(entry)) {
            auto* s = qobject_cast<BasePresenceSetting*>(entry.value<QObject*>());
            // The exact class is required, because the public getters cast the result without
            // checking it.
            if (s && s->metaObject() == vk.metaObject) {
                setting = s;
                break;
            }
        }
        // A plain entry, or a setting of another class under this kind's name: made again as the
        // view's class, and put in the entry's place so that edits through the view are written.
        QVariantMap members;
        if (isMap(entry))
            members = entry.toMap();
        else if (auto* other = qobject_cast<BasePresenceSetting*>(entry.value<QObject*>()))
            members = other->toJSON().toObject().toVariantMap();
        // The members still carry their "__type", and its matching prefix makes fromEntry choose
        // the class of this view.
        setting = BasePresenceSetting::fromEntry(members, this);
        if (isObject(entry)) {
            QObject* old = entry.value<QObject*>();
            if (old && old->parent() == this) old->deleteLater();
        }
        _detailState[i] = hold(setting);
        changed = true;
        break;
    }
    // No entry of this kind was found, so a default one is appended and will be written with the
    // profile from now on.
    if (!setting) {
        setting = BasePresenceSetting::create(QLatin1String(vk.kind), this);
        _detailState.append(hold(setting));
        changed = true;
    }
    // Cached before the signal goes out, so a handler that reads the same view gets this setting
    // and does not search or emit again.
    _views[view] = setting;
    if (changed) emit PresenceDetailStateChanged();
    return setting;
}

// The static casts here and below rely on typedView returning the class listed for the view in
// viewKind.
DndPresenceSetting* PresenceProfile::DndSetting() { return static_cast<DndPresenceSetting*>(typedView(Dnd)); }
StatusPresenceSetting* PresenceProfile::UcdSetting() { return static_cast<StatusPresenceSetting*>(typedView(Ucd)); }
StatusPresenceSetting* PresenceProfile::ChatSetting() { return static_cast<StatusPresenceSetting*>(typedView(Chat)); }
ForwardPresenceSetting* PresenceProfile::ForwardSetting() {
    return static_cast<ForwardPresenceSetting*>(typedView(Forward));
}
VuxPresenceSetting* PresenceProfile::VuxSetting() { return static_cast<VuxPresenceSetting*>(typedView(Vux)); }

PresenceProfileSummary* PresenceProfile::ToPresenceProfileSummary() const {
    // Made without a parent, so nothing but the caller will delete it.
    auto* summary = new PresenceProfileSummary();
    summary->setId(Id());
    summary->setName(Name());
    summary->setAdditionalInfo(AdditionalInfo());
    return summary;
}
