#pragma once

#include <QString>
#include <cstring>
#include <type_traits>

// The observable member of a server record: a Q_PROPERTY named as the server names it, with a
// getter of the same name, setName, the NOTIFY signal NameChanged and the storage _Name.
//
//   class DirectorySummary : public QObject {
//       Q_OBJECT
//       RECORD_PROPERTY(QString, ID)
//       RECORD_PROPERTY(int, RecordCount)
//       ...
//
// The macro leaves the class in its public section. A setter notifies only on a real change; a
// null text and an empty one count as different values, since the server tells them apart and a
// record written back must give it what it sent.
#define RECORD_PROPERTY(Type, Name)                                               \
private:                                                                          \
    Type _##Name = RecordProperty::initial<Type>();                               \
                                                                                  \
public:                                                                           \
    Q_PROPERTY(Type Name READ Name WRITE set##Name NOTIFY Name##Changed)          \
    Type Name() const { return _##Name; }                                         \
    void set##Name(const Type& value) {                                           \
        if (RecordProperty::same(_##Name, value)) return;                         \
        _##Name = value;                                                          \
        emit Name##Changed();                                                     \
    }                                                                             \
    Q_SIGNAL void Name##Changed();

namespace RecordProperty {

template <typename T>
constexpr T initial() {
    if constexpr (std::is_arithmetic_v<T>)
        return T(0);
    else
        return T();
}

template <typename T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, QString>)
        return a.isNull() == b.isNull() && a == b;
    else if constexpr (std::is_floating_point_v<T>)
        return std::memcmp(&a, &b, sizeof(T)) == 0;  // NaN is a value too, and -0 is not 0
    else
        return a == b;
}

} // namespace RecordProperty
