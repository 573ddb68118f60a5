#pragma once

#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <typeinfo>

// The base of typed enumerations. An enumeration is a class derived from Enum whose constants are
// static const members of its own type; they are made in declaration order, each taking the next
// Index, and then the class calls initEnum once with itself and its constants by declared name:
//
//   class Colour final : public Enum {
//   public:
//       static const Colour Red, Green;
//   private:
//       Colour() : Enum(typeid(Colour)) {}
//       static const bool _initialised;   // = (initEnum(typeid(Colour), {{"Red", Red}, ...}), true)
//   };
//
// The registry is process-wide and read-only once an enumeration is initialised. A wrongly
// declared enumeration fails with std::logic_error while it initialises.
class Enum {
public:
    virtual ~Enum();
    Enum(const Enum&) = delete;
    Enum& operator=(const Enum&) = delete;

    const QString& Name() const { return _name; }
    int Index() const { return _index; }
    QString toString() const { return _name; }

    // The constants in index order, as a new list; nothing when type is not initialised.
    static std::optional<QList<const Enum*>> GetConstants(const std::type_info& type);
    // The constant named name, ignoring case unless caseSensitive; null when there is none, when
    // name is null or when type is not initialised.
    static const Enum* ParseConstant(const std::type_info& type, const QString& name,
                                     bool caseSensitive = false);
    // The constant at index; null outside 0 .. count - 1 or when type is not initialised.
    static const Enum* ParseInt(const std::type_info& type, int index);

protected:
    // type: the enumeration the constant belongs to (the class declaring it).
    explicit Enum(const std::type_info& type);

    struct Declared {
        const char* name;
        const Enum& constant;
    };
    static void initEnum(const std::type_info& type, std::initializer_list<Declared> constants);

private:
    QString _name;
    int _index = 0;
};
