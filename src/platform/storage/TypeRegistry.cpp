/*
 * Holds one process-wide table of stored types, found directly by tag, or by type or class through
 * a scan. Adding an entry first drops other tags of the same type, so those scans have one
 * possible match.
 */
#include "platform/storage/TypeRegistry.h"

#include <QHash>
#include <memory>

namespace platform {

namespace {
// Entries sit behind shared pointers, so a pointer handed out by a lookup survives a rehash; it
// ends when its tag is replaced or unregistered.
QHash<QString, std::shared_ptr<TypeRegistry::Entry>>& entries() {
    static QHash<QString, std::shared_ptr<TypeRegistry::Entry>> map;
    return map;
}
} // namespace

void TypeRegistry::add(Entry entry) {
    auto& map = entries();
    // One tag per type: a type registered under a new tag drops its old one.
    for (auto it = map.begin(); it != map.end();) {
        if (it.value()->type == entry.type && it.key() != entry.tag)
            it = map.erase(it);
        else
            ++it;
    }
    // The tag is copied first, because the next line moves the entry away and argument evaluation
    // order is not fixed.
    const QString tag = entry.tag;
    map.insert(tag, std::make_shared<Entry>(std::move(entry)));
}

const TypeRegistry::Entry* TypeRegistry::byTag(const QString& tag) {
    const auto it = entries().constFind(tag);
    return it == entries().constEnd() ? nullptr : it.value().get();
}

const TypeRegistry::Entry* TypeRegistry::byType(QMetaType type) {
    for (const auto& e : std::as_const(entries()))
        if (e->type == type) return e.get();
    return nullptr;
}

const TypeRegistry::Entry* TypeRegistry::byMetaObject(const QMetaObject* metaObject) {
    if (!metaObject) return nullptr;
    for (const auto& e : std::as_const(entries()))
        if (e->kind == Kind::Object && e->metaObject == metaObject) return e.get();
    return nullptr;
}

void TypeRegistry::unregister(const QString& tag) { entries().remove(tag); }

} // namespace platform
