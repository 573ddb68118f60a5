/*
 * Keeps a process-wide table of enumeration constants, keyed by C++ type, and answers lookups by
 * index or name from it. Constants enter a pending list as they are constructed; initEnum then
 * names them, moves them into the lookup tables and closes the type to further constants. Until
 * that has happened, lookups find nothing for the type. The table holds bare pointers, so the
 * constants must outlive its use.
 */
#include "util/Enum.h"

#include <QHash>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

#if __has_include(<cxxabi.h>)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace {

struct Registration {
    bool initialised = false;
    // Filled by the constructor and emptied by initEnum; until then its size is the next free
    // index.
    std::vector<const Enum*> pending;
    QList<const Enum*> byIndex;
    QHash<QString, const Enum*> byLowerName;
};

// Made on first use, so the constants of an enumeration find it whatever the order of static
// initialisation between files.
std::unordered_map<std::type_index, Registration>& registry() {
    static std::unordered_map<std::type_index, Registration> instance;
    return instance;
}

// Uses find rather than operator[], so asking about an unregistered type does not add an entry for
// it.
const Registration* initialised(const std::type_info& type) {
    const auto& all = registry();
    const auto it = all.find(std::type_index(type));
    return it != all.end() && it->second.initialised ? &it->second : nullptr;
}

QString fullName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled)
        return QString::fromUtf8(demangled.get());
#endif
    return QString::fromUtf8(type.name());
}

[[noreturn]] void fail(const QString& message) {
    throw std::logic_error(message.toStdString());
}

} // namespace

// The type is passed in because typeid(*this) would still give Enum while the base constructor
// runs.
Enum::Enum(const std::type_info& type) {
    Registration& registration = registry()[std::type_index(type)];
    if (registration.initialised)
        fail(u"Enum constants can only be constructed as static consts in their own enum class (bad type=\u2019"
             + fullName(type) + u"\u2019)");
    _index = static_cast<int>(registration.pending.size());
    registration.pending.push_back(this);
}

Enum::~Enum() = default;

void Enum::initEnum(const std::type_info& type, std::initializer_list<Declared> constants) {
    Registration& registration = registry()[std::type_index(type)];
    if (registration.initialised)
        fail(u"Can\u2019t initialize enum twice (type=\u2019" + fullName(type) + u"\u2019)");
    if (registration.pending.empty())
        fail(u"Can\u2019t have an enum without any constants (type=\u2019" + fullName(type) + u"\u2019)");
    // Every check comes before any change, so a wrongly declared enumeration stays uninitialised.
    for (const Declared& declared : constants) {
        // Enum is polymorphic, so typeid sees the constant's real class through the Enum
        // reference.
        if (typeid(declared.constant) != type)
            fail(u"Constant type \u2018" + fullName(typeid(declared.constant))
                 + u"\u2019 does not match its enum class \u2018" + fullName(type) + u"\u2019");
    }
    for (const Declared& declared : constants)
        const_cast<Enum&>(declared.constant)._name = QString::fromUtf8(declared.name);

    registration.byIndex = QList<const Enum*>(registration.pending.begin(), registration.pending.end());
    registration.pending.clear();
    for (const Enum* constant : std::as_const(registration.byIndex)) {
        const QString key = constant->_name.toLower();
        // When two names differ only in case, the constant with the lower index keeps the key.
        if (!registration.byLowerName.contains(key))
            registration.byLowerName.insert(key, constant);
    }
    registration.initialised = true;
}

std::optional<QList<const Enum*>> Enum::GetConstants(const std::type_info& type) {
    const Registration* registration = initialised(type);
    if (!registration)
        return std::nullopt;
    return registration->byIndex;
}

// Looks up the lower-case key first and compares the exact spelling afterwards: "busy" finds a
// constant named Busy, but gives null when caseSensitive is set.
const Enum* Enum::ParseConstant(const std::type_info& type, const QString& name, bool caseSensitive) {
    const Registration* registration = initialised(type);
    if (!registration || name.isNull())
        return nullptr;
    const Enum* found = registration->byLowerName.value(name.toLower(), nullptr);
    if (found && caseSensitive && found->_name != name)
        return nullptr;
    return found;
}

const Enum* Enum::ParseInt(const std::type_info& type, int index) {
    const Registration* registration = initialised(type);
    // The range check comes first because QList::at requires a valid index.
    if (!registration || index < 0 || index >= registration->byIndex.size())
        return nullptr;
    return registration->byIndex.at(index);
}
