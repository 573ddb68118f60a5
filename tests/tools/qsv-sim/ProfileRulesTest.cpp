// What the simulated server refuses in a presence profile it is asked to store.
#include "qsv-sim/ProfileRules.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using qsvsim::ProfileRules;

// Takes the list as it is given, so a test can also put in an element that is not an object.
QJsonObject profileWith(const QJsonArray& settings) { return {{"Name", "Test"}, {"PresenceDetailState", settings}}; }

// The number goes into MessageNo and is looked up in the company's message list; Prompt is fixed
// to false because the do-not-disturb cases do not vary it.
QJsonObject dnd(bool enabled, bool state, int number) {
    return {{"__type", "dndpresencedetailstate:#Veltro.Tolvane.WCF.Types.Client.PresenceProfiles"},
            {"Enabled", enabled}, {"State", state}, {"MessageNo", number}, {"Prompt", false}};
}

// Unlike the do-not-disturb setting, State is a number here: the cases use 0 for off, and 1 and 4
// for forwarding that is on.
QJsonObject forward(bool enabled, int state, const QString& destination, bool prompt) {
    return {{"__type", "forwardpresencedetailstate:#Veltro.Tolvane.WCF.Types.Client.PresenceProfiles"},
            {"Enabled", enabled}, {"State", state}, {"Destination", destination}, {"Prompt", prompt}};
}

// A setting is judged only when it is both enabled and on: message 9 is refused with both flags
// true and accepted when either is false. Forwarding needs a destination that is more than spaces,
// unless Prompt is set.
TEST(ProfileRules, RefusesUnknownMessagesForwardingNowhereAndSettingsThatAreNone) {
    // The second message has its number as text while the case asks for the integer 2, so the
    // lookup has to match both forms. Number 0 is not in the list and is still accepted.
    const QJsonArray messages{QJsonObject{{"Number", 1}, {"Name", "In a meeting"}}, QJsonObject{{"Number", "2"}, {"Name", "Away"}}};
    const struct {
        const char* name;
        QJsonObject profile;
        bool refused;
    } cases[] = {
        {"a known message", profileWith({dnd(true, true, 1)}), false},
        {"a known message numbered as text", profileWith({dnd(true, true, 2)}), false},
        {"ask each time", profileWith({dnd(true, true, 0)}), false},
        {"an unknown message", profileWith({dnd(true, true, 9)}), true},
        {"an unknown message while off", profileWith({dnd(true, false, 9)}), false},
        {"an unknown message not applied", profileWith({dnd(false, true, 9)}), false},
        {"forwarding to a number", profileWith({forward(true, 4, "2101", false)}), false},
        {"forwarding to a number asked for", profileWith({forward(true, 4, "", true)}), false},
        {"forwarding nowhere", profileWith({forward(true, 1, "  ", false)}), true},
        {"forwarding off", profileWith({forward(true, 0, "", false)}), false},
        {"a setting that is no object", profileWith({QJsonValue(3)}), true},
        {"settings that are no list", {{"Name", "x"}, {"PresenceDetailState", "none"}}, true},
        {"no settings", {{"Name", "x"}}, false},
        {"an unknown kind", profileWith({QJsonObject{{"__type", "ringtonepresencedetailstate:#X"}, {"Enabled", true}}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty reason means the profile is accepted, hence the negation.
        EXPECT_EQ(!ProfileRules::refusal(c.profile, messages).isEmpty(), c.refused);
    }
    EXPECT_EQ(ProfileRules::refusal(profileWith({dnd(true, true, 9)}), messages), QStringLiteral("There is no do-not-disturb message 9."));
    // The reason travels as the Detail member of a JSON body; a body that did not parse would read
    // as an empty Detail and fail the comparison.
    const qsvsim::Reply fault = ProfileRules::fault(QStringLiteral("why"));
    EXPECT_EQ(fault.status, 400);
    EXPECT_EQ(QJsonDocument::fromJson(fault.body).object().value("Detail").toString(), QStringLiteral("why"));
}

} // namespace
