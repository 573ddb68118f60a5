/*
 * Exercises the Enum registry through a well-formed enumeration from the program and several small
 * ones declared here, some of them wrong on purpose. Constants are built during static
 * initialisation, and initEnum then gives them their names and makes them available to
 * ParseConstant, ParseInt and GetConstants. The faulty declarations are initialised from inside a
 * test instead, so that their exceptions reach errorOf rather than end the program before main.
 */
#include "util/ContactStatus.h"
#include "util/Enum.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Enumerations of the tests only, in the global namespace so that their full names are plain.
class EnumTestColour final : public Enum {
public:
    static const EnumTestColour Red;
    static const EnumTestColour Green;
    static const EnumTestColour Blue;

    // The constructor is private, so only a member can try to build a constant after the
    // enumeration has been initialised.
    static void makeLate() { [[maybe_unused]] const EnumTestColour late; }
    static void initAgain() { initEnum(typeid(EnumTestColour), {{"Red", Red}}); }

private:
    EnumTestColour() : Enum(typeid(EnumTestColour)) {}
    static const bool _initialised;
};

const EnumTestColour EnumTestColour::Red;
const EnumTestColour EnumTestColour::Green;
const EnumTestColour EnumTestColour::Blue;
// Must stay below the three constants: static members in one file are initialised in the order of
// their definitions, and initEnum needs them built. The comma expression makes the call part of an
// initialiser and yields true.
const bool EnumTestColour::_initialised =
    (initEnum(typeid(EnumTestColour), {{"Red", Red}, {"Green", Green}, {"Blue", Blue}}), true);

class EnumTestEmpty final : public Enum {
public:
    static void init() { initEnum(typeid(EnumTestEmpty), {}); }
};

// The forward declaration is enough to declare Odd as a static member; its definition has to wait
// until the class is complete.
class EnumTestShade;

// Declares a constant of a type derived from itself, and can be initialised with another
// enumeration's constant: both are declaration faults the registry refuses.
class EnumTestMixed : public Enum {
public:
    static const EnumTestMixed Plain;
    static const EnumTestShade Odd;

    static void init();
    static void initWithForeign() { initEnum(typeid(EnumTestMixed), {{"Free", ContactStatus::Free}}); }

protected:
    // Passes its own type even when a derived object is being built, so Odd gets through
    // construction and the mismatch comes out only in initEnum.
    EnumTestMixed() : Enum(typeid(EnumTestMixed)) {}
};

// The friend declaration lets the definition of EnumTestMixed::Odd use the private constructor.
class EnumTestShade final : public EnumTestMixed {
    friend class EnumTestMixed;
    EnumTestShade() = default;
};

const EnumTestMixed EnumTestMixed::Plain;
const EnumTestShade EnumTestMixed::Odd;
void EnumTestMixed::init() { initEnum(typeid(EnumTestMixed), {{"Plain", Plain}, {"Odd", Odd}}); }

namespace {

// Returns the message of a std::logic_error, or a marker when nothing was thrown. Other kinds of
// exception pass through and fail the test.
template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(Enum, ContactStatusConstantsInDeclarationOrder) {
    const ContactStatus* expected[] = {&ContactStatus::Unknown, &ContactStatus::Free, &ContactStatus::Busy,
                                       &ContactStatus::DND, &ContactStatus::WrapUp};
    const char* names[] = {"Unknown", "Free", "Busy", "DND", "WrapUp"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i]->Index(), i);
        EXPECT_EQ(expected[i]->Name(), QString::fromLatin1(names[i]));
        EXPECT_EQ(Enum::ParseInt(typeid(ContactStatus), i), expected[i]);
    }
    EXPECT_EQ(ContactStatus::WrapUp.toString(), "WrapUp");

    auto constants = Enum::GetConstants(typeid(ContactStatus));
    ASSERT_TRUE(constants.has_value());
    // The list holds pointers, so this compares the identity of the constants as well as their
    // order.
    EXPECT_EQ(*constants, (QList<const Enum*>{expected, expected + 5}));
    constants->clear();  // the list is the caller's own
    EXPECT_EQ(Enum::GetConstants(typeid(ContactStatus))->size(), 5);
}

TEST(Enum, ParsesByNameAndByIndex) {
    const auto status = [](const QString& name, bool caseSensitive) {
        return Enum::ParseConstant(typeid(ContactStatus), name, caseSensitive);
    };
    EXPECT_EQ(status("free", false), &ContactStatus::Free);
    EXPECT_EQ(status("FREE", false), &ContactStatus::Free);
    EXPECT_EQ(status("Free", false), &ContactStatus::Free);
    EXPECT_EQ(status("free", true), nullptr);
    EXPECT_EQ(status("Free", true), &ContactStatus::Free);
    EXPECT_EQ(status("dnd", false), &ContactStatus::DND);
    EXPECT_EQ(status("DND", true), &ContactStatus::DND);
    EXPECT_EQ(status("Away", false), nullptr);
    EXPECT_EQ(status("", false), nullptr);
    EXPECT_EQ(status(QString(), false), nullptr);
    EXPECT_EQ(Enum::ParseConstant(typeid(ContactStatus), "busy"), &ContactStatus::Busy);  // ignores case by default

    EXPECT_EQ(Enum::ParseInt(typeid(ContactStatus), 3), &ContactStatus::DND);
    // Five constants take the indexes 0 to 4. An index on either side of that range gives null,
    // not an exception.
    EXPECT_EQ(Enum::ParseInt(typeid(ContactStatus), 5), nullptr);
    EXPECT_EQ(Enum::ParseInt(typeid(ContactStatus), -1), nullptr);

    // Each enumeration has its own table.
    EXPECT_EQ(Enum::ParseConstant(typeid(EnumTestColour), "green"), &EnumTestColour::Green);
    EXPECT_EQ(Enum::ParseConstant(typeid(EnumTestColour), "free"), nullptr);
    EXPECT_EQ(Enum::ParseInt(typeid(EnumTestColour), 2), &EnumTestColour::Blue);
    EXPECT_EQ(Enum::ParseInt(typeid(EnumTestColour), 3), nullptr);
}

TEST(Enum, LateConstantsAndSecondInitialisationFail) {
    EXPECT_EQ(errorOf(EnumTestColour::makeLate),
              "Enum constants can only be constructed as static consts in their own enum class "
              "(bad type=\u2019EnumTestColour\u2019)");
    EXPECT_EQ(errorOf(EnumTestColour::initAgain), "Can\u2019t initialize enum twice (type=\u2019EnumTestColour\u2019)");
    // Neither touched the registry.
    EXPECT_EQ(Enum::GetConstants(typeid(EnumTestColour))->size(), 3);
    EXPECT_EQ(EnumTestColour::Red.Name(), "Red");
}

TEST(Enum, WronglyDeclaredEnumerationsStayUninitialised) {
    EXPECT_EQ(errorOf(EnumTestEmpty::init),
              "Can\u2019t have an enum without any constants (type=\u2019EnumTestEmpty\u2019)");
    EXPECT_FALSE(Enum::GetConstants(typeid(EnumTestEmpty)).has_value());

    EXPECT_EQ(errorOf(EnumTestMixed::init),
              "Constant type \u2018EnumTestShade\u2019 does not match its enum class \u2018EnumTestMixed\u2019");
    // The failed init just before must leave no trace, or this call would complain about a second
    // initialisation instead of the foreign type.
    EXPECT_EQ(errorOf(EnumTestMixed::initWithForeign),
              "Constant type \u2018ContactStatus\u2019 does not match its enum class \u2018EnumTestMixed\u2019");
    EXPECT_FALSE(Enum::GetConstants(typeid(EnumTestMixed)).has_value());
    EXPECT_EQ(Enum::ParseConstant(typeid(EnumTestMixed), "plain"), nullptr);
    EXPECT_EQ(Enum::ParseInt(typeid(EnumTestMixed), 0), nullptr);
    // Plain was valid and stood first in the list, yet it has no name: one bad constant keeps the
    // whole enumeration from being set up.
    EXPECT_EQ(EnumTestMixed::Plain.Name(), "");
    EXPECT_EQ(ContactStatus::Free.Name(), "Free");
}
