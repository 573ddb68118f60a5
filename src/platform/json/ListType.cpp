/*
 * Keeps one descriptor per list type in a process-wide table keyed by metatype id, filled by add
 * and read by find, which first makes sure the built-in types are present.
 */
#include "platform/json/ListType.h"

#include <memory>
#include <unordered_map>

namespace platform::json {

namespace {
std::unordered_map<int, std::unique_ptr<ListType>>& registry() {
    static std::unordered_map<int, std::unique_ptr<ListType>> r;
    return r;
}

void registerBuiltIns() {
    // The static initialiser runs once, on the first find. Code reached from here must not call
    // find, as that would re-enter the initialisation.
    static const bool done = [] {
        registerListType<QString>();
        registerListType<int>();
        registerListType<uint>();
        registerListType<qint64>();
        registerListType<double>();
        registerListType<bool>();
        return true;
    }();
    (void)done;
}
}  // namespace

const ListType& ListType::add(ListType type) {
    auto& r = registry();
    const int id = type._listType.id();
    auto it = r.find(id);
    // The first registration wins. Heap allocation keeps returned pointers valid when the map
    // rehashes.
    if (it == r.end()) it = r.emplace(id, std::unique_ptr<ListType>(new ListType(std::move(type)))).first;
    return *it->second;
}

const ListType* ListType::find(QMetaType listType) {
    if (!listType.isValid()) return nullptr;
    registerBuiltIns();
    const auto& r = registry();
    const auto it = r.find(listType.id());
    return it == r.end() ? nullptr : it->second.get();
}

const RecordType* ListType::elementRecord() const {
    if (!_elementRecord) _elementRecord = RecordType::forMetaType(_elementType);
    return _elementRecord;
}

}  // namespace platform::json
