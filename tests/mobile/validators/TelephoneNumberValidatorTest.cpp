/*
 * Checks the telephone number rules one value at a time through validate, then across several form
 * fields through validateAll. An outcome carries a type, valid or invalid, and a list of results
 * with an error code and a message taken from the resources. The required flag decides whether an
 * empty entry is an error.
 */
#include "validators/TelephoneNumberValidator.h"
#include "platform/ui/ResourceManager.h"

#include <QObject>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* text;
    bool valid;
};

// Looks the message up instead of repeating it, so the tests hold whatever the wording or the
// current locale.
QString invalidDigitsText() {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("InvalidDigits"));
}

} // namespace

TEST(TelephoneNumberValidator, AcceptsDiallableNumbersOfThreeOrMore) {
    // Outer blanks do not count towards the minimum of three, so " 12 " fails although it is four
    // characters long. Spaces, hyphens, commas, plus, star and hash are accepted; letters, dots,
    // brackets, tabs and full-width digits are not.
    const NumberCase cases[] = {
        {"123", true},           {"+44 20 7946 0018", true}, {"*#21#", true},
        {"9,,01632960018", true}, {"0161-496-0000", true},   {"  123  ", true},
        {"12", false},           {" 12 ", false},            {"12a3", false},
        {"01632.960018", false}, {"１２３", false},          {"123\t456", false},
        {"(020) 7946", false},
    };
    TelephoneNumberValidator validator;
    validator.required = false;
    for (const NumberCase& c : cases) {
        const ValidationResultEvent outcome = validator.validate(QString::fromUtf8(c.text));
        if (c.valid) {
            EXPECT_EQ(outcome.type(), "valid") << c.text;
            EXPECT_TRUE(outcome.results.isEmpty()) << c.text;
        } else {
            EXPECT_EQ(outcome.type(), "invalid") << c.text;
            // Asserted, not just expected, because the next lines index the first result.
            ASSERT_EQ(outcome.results.size(), 1) << c.text;
            EXPECT_EQ(outcome.results[0].errorCode, "InvalidDigits") << c.text;
            EXPECT_EQ(outcome.results[0].errorMessage, invalidDigitsText()) << c.text;
            // A failed lookup returns the key itself, which would make the comparison above pass
            // on both sides.
            EXPECT_NE(outcome.results[0].errorMessage, "InvalidDigits");  // a real text, not the key
        }
    }
}

TEST(TelephoneNumberValidator, EmptyIsValidUnlessRequired) {
    TelephoneNumberValidator validator;
    validator.required = false;
    for (const QVariant& v : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("")), QVariant(QStringLiteral("   "))})
        EXPECT_EQ(validator.validate(v).type(), "valid");

    validator.required = true;
    for (const char* text : {"", "   "}) {
        const ValidationResultEvent outcome = validator.validate(QString::fromLatin1(text));
        ASSERT_EQ(outcome.results.size(), 1);
        EXPECT_EQ(outcome.results[0].errorCode, "requiredField");
        EXPECT_FALSE(outcome.results[0].errorMessage.isEmpty());
    }
    // Being required does not replace the digit check. Should the list be empty, value supplies a
    // blank result, so the test fails without indexing out of range.
    EXPECT_EQ(validator.validate(QStringLiteral("12")).results.value(0, ValidationResult(false, {}, {}, {})).errorCode,
              "InvalidDigits");
}

TEST(TelephoneNumberValidator, ValidateAllReadsEachSourceAndReportsTheInvalidOnes) {
    QObject form;
    // A plain QObject declares neither name, so these become dynamic properties, which the
    // validators can still read by name.
    form.setProperty("forwardNumber", QStringLiteral("07700 900123"));
    form.setProperty("otherNumber", QStringLiteral("07x"));

    TelephoneNumberValidator good, bad;
    good.source = &form;
    good.property = QStringLiteral("forwardNumber");
    bad.source = &form;
    bad.property = QStringLiteral("otherNumber");
    int invalidEvents = 0;
    bad.addEventListener(QStringLiteral("invalid"), [&](platform::Event&) { ++invalidEvents; });

    const QList<ValidationResultEvent> invalid = Validator::validateAll({&good, &bad});
    ASSERT_EQ(invalid.size(), 1);
    // The property name is carried over as the field, which tells the caller which entry to mark.
    EXPECT_EQ(invalid[0].field, "otherNumber");
    EXPECT_EQ(invalid[0].message(), invalidDigitsText());
    EXPECT_EQ(invalidEvents, 1);

    // Three digits are just enough. The validators are not set up again, so validateAll must read
    // the source afresh on each call.
    form.setProperty("otherNumber", QStringLiteral("070"));
    EXPECT_TRUE(Validator::validateAll({&good, &bad}).isEmpty());
}
