/*
 * Checks how ContactNumber turns its label, destination type and display number into a localised
 * label and a full name, and how it shortens a number for the log. The parameterised suite covers
 * the text itself. The later tests cover the cached label: both setters recompute it straight
 * away, so a change of locale on its own does not alter it. LocaleChain switches the process-wide
 * resource locale for one scope, and expected texts such as "Mobile" hold under en_GB.
 */
#include "dto/ContactNumber.h"
#include "platform/ui/ResourceManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct LabelCase {
    const char* label;  // null: no label
    int destinationType;
    // Null becomes a null QString. With a null or empty display number the full name is the label
    // alone, without the " - " separator.
    const char* displayNumber;
    const char* localised;
    const char* fullName;
};

class ContactNumberLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ContactNumberLabel, FollowsTheLabelElseTheDestinationTypeText) {
    const LabelCase& c = GetParam();
    ContactNumber n;
    n.setDisplayNumber(c.displayNumber ? QString::fromUtf8(c.displayNumber) : QString());
    n.setDestinationType(c.destinationType);
    // The label is set last here, so its null and empty cases must also leave the type's text in
    // place: label "" with type 2000 gives "Mobile".
    n.setLabel(c.label ? QString::fromUtf8(c.label) : QString());
    EXPECT_EQ(n.LocalisedLabel(), QString::fromUtf8(c.localised));
    EXPECT_EQ(n.FullName(), QString::fromUtf8(c.fullName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactNumberLabel,
    ::testing::Values(LabelCase{"Reception", 2000, "01632 960100", "Reception", "Reception - 01632 960100"},
                      LabelCase{nullptr, 2000, "+44 7700 900123", "Mobile", "Mobile - +44 7700 900123"},
                      LabelCase{"", 2000, nullptr, "Mobile", "Mobile"},
                      LabelCase{nullptr, -1004, "", "Direct dial", "Direct dial"},
                      LabelCase{nullptr, 0, "1001", "Other", "Other - 1001"}));

TEST(ContactNumber, RecomputesItsLabelAtOnceWhicheverMemberIsSetLast) {
    ContactNumber n;
    QSignalSpy labelSpy(&n, &ContactNumber::labelChanged);
    QSignalSpy typeSpy(&n, &ContactNumber::destinationTypeChanged);

    n.setLabel(QStringLiteral("Site B"));
    n.setDestinationType(3000);
    EXPECT_EQ(n._localisedLabel(), "Site B");  // the label wins whatever came later
    n.setLabel(QString());
    EXPECT_EQ(n._localisedLabel(), "Voicemail");
    n.setDestinationType(1000);
    EXPECT_EQ(n._localisedLabel(), "Desk");
    EXPECT_EQ(n.LocalisedLabel(), "Desk");

    // Two calls were made to each setter. Recomputing the label inside setDestinationType must not
    // raise labelChanged, or this count would exceed 2.
    EXPECT_EQ(labelSpy.count(), 2);
    EXPECT_EQ(typeSpy.count(), 2);
}

struct LocaleChain {
    explicit LocaleChain(const QString& first) { platform::ResourceManager::Instance().setLocaleChain({first}); }
    // Puts back en_GB, not the chain found on entry, so the guard fits tests that start under
    // en_GB.
    ~LocaleChain() { platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")}); }
};

TEST(ContactNumber, TheCachedLabelIsKeptUntilAMemberChanges) {
    ContactNumber n;
    n.setDestinationType(2000);
    const LocaleChain french(QStringLiteral("fr_CA"));
    EXPECT_EQ(n.LocalisedLabel(), "Mobile");  // worked out under en_GB when the type was set
    n.setDestinationType(2001);
    EXPECT_EQ(n.LocalisedLabel(), "Domicile");
}

TEST(ContactNumber, LogFormHidesWhatIsDialledAfterAPause) {
    EXPECT_EQ(ContactNumber::loggable(QStringLiteral("+441632960100")), "+441632960100");
    EXPECT_EQ(ContactNumber::loggable(QStringLiteral("*67 1001#")), "*67 1001#");
    // The first pause character stays and what follows becomes "***", so ",,4471#" turns into
    // ",***". The characters * and # alone hide nothing.
    EXPECT_EQ(ContactNumber::loggable(QStringLiteral("01632960100,,4471#")), "01632960100,***");
    EXPECT_EQ(ContactNumber::loggable(QStringLiteral("01632960100;123456")), "01632960100;***");
    EXPECT_EQ(ContactNumber::loggable(QStringLiteral("01632960100P9876")), "01632960100P***");
    EXPECT_EQ(ContactNumber::loggable(QStringLiteral("01632960100w1")), "01632960100w***");
    EXPECT_TRUE(ContactNumber::loggable(QString()).isNull());
}

} // namespace
