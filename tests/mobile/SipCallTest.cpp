/*
 * Checks a softphone call object and the capabilities record read from JSON, using fresh objects
 * with no gateway behind them. Several setters also rebuild derived values: caller ID and contact
 * feed the display name, and reason and state feed the status text, so the order of the calls in a
 * test is part of what it checks. Expected wording is looked up through the resource manager, not
 * written out, so it follows the loaded texts.
 */
#include "SipCall.h"

#include "SipCallCapabilities.h"
#include "dto/ContactSummary.h"
#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "mediaGateway/CallState.h"
#include "platform/runtime/Storage.h"
#include "platform/ui/ResourceManager.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The key is the code in decimal digits, so state 120 looks up "120" in the callStates table.
QString stateText(int state) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("callStates"), QString::number(state));
}

TEST(SipCall, DisplayNameFollowsContactThenCallerIdThenUnknown) {
    SipCall call;
    EXPECT_TRUE(call.DisplayName().isNull());  // nothing assigned yet
    call.setCallerID(QString());
    // Assigning even a null caller ID triggers the computation, which then falls through to the
    // text for an unknown caller.
    EXPECT_EQ(call.DisplayName(),
              platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Unknown")));
    call.setCallerID(QStringLiteral("01632960123"));
    EXPECT_EQ(call.DisplayName(), "01632960123");

    ContactSummary nameless;
    call.setContact(&nameless);
    // A contact without a name must not blank the display: the caller ID still stands.
    EXPECT_EQ(call.DisplayName(), "01632960123");

    ContactSummary named;
    named.setName(QStringLiteral("Kim Example"));
    call.setContact(&named);
    EXPECT_EQ(call.DisplayName(), "Kim Example");
    call.setDisplayName(QStringLiteral("Set directly"));  // stands until the next recomputation
    EXPECT_EQ(call.DisplayName(), "Set directly");
    // Recomputes the name, which drops the directly set text; the contact's name still outranks
    // 2040.
    call.setCallerID(QStringLiteral("2040"));
    EXPECT_EQ(call.DisplayName(), "Kim Example");
    call.setContact(nullptr);
    EXPECT_EQ(call.DisplayName(), "2040");
}

TEST(SipCall, ContactThatGoesAwayLeavesNoDanglingPointer) {
    SipCall call;
    auto* contact = new ContactSummary;
    contact->setName(QStringLiteral("Temporary"));
    QObject owner;
    // Deleting a child takes it off its parent's list, so owner does not delete the contact a
    // second time.
    contact->setParent(&owner);
    call.setContact(contact);
    delete contact;
    EXPECT_EQ(call.Contact(), nullptr);
    // Forces a recomputation, which would read the deleted contact if the call still held it.
    call.setCallerID(QStringLiteral("2040"));
    EXPECT_EQ(call.DisplayName(), "2040");
}

TEST(SipCall, InternalUpToSixCharacters) {
    struct Case {
        const char* callerId;
        bool internal;
    };
    // The limit lies between six and seven characters, and an empty ID counts as internal.
    for (const Case& c : {Case{"", true}, Case{"123456", true}, Case{"1234567", false}, Case{"+441632960123", false}}) {
        SipCall call;
        call.setCallerID(QString::fromLatin1(c.callerId));
        EXPECT_EQ(call.IsInternal(), c.internal) << c.callerId;
    }
}

TEST(SipCall, StatusTextComesFromTheStateAndTheReasonSetBeforeIt) {
    SipCall call;
    // The reason has to come first, because the text is composed when the state is set.
    call.setStatusReason(QStringLiteral("Do not disturb until 3pm"));
    call.setState(CallState::DND);
    EXPECT_EQ(call.StatusText(), stateText(1001) + "\nDo not disturb until 3pm");
    EXPECT_NE(stateText(1001), "1001");  // every code has a text

    call.setStatusReason(QString());
    QSignalSpy stateSpy(&call, &SipCall::StateChanged);
    call.setState(CallState::IN_CALL);
    EXPECT_EQ(call.StatusText(), stateText(120));
    call.setStatusText(QStringLiteral("01:05"));  // the call screen's clock
    // Repeating a state rebuilds the text over the clock but raises no second StateChanged.
    call.setState(CallState::IN_CALL);
    EXPECT_EQ(call.StatusText(), stateText(120));
    EXPECT_EQ(stateSpy.count(), 1);  // the state itself changed once

    call.setState(4242);  // a code without a text shows its number
    EXPECT_EQ(call.StatusText(), "4242");
}

TEST(SipCall, StartsAsTheHandlerExpects) {
    SipCall call;
    EXPECT_EQ(call.State(), CallState::CREATED);
    EXPECT_EQ(call.Direction(), 0);
    EXPECT_EQ(call.CallEndState(), 0);
    EXPECT_TRUE(call.CanHoldOrTransfer());
    EXPECT_FALSE(call.isAnswered());
    EXPECT_FALSE(call.HoldInProgress());
    EXPECT_FALSE(call.RetrieveInProgress());
    EXPECT_FALSE(call.CallAnswered().isValid());
    EXPECT_TRUE(call.CallID().isNull());
}

TEST(SipCallCapabilities, ReadFromTheGatewaysCallInfo) {
    // The ID arrives here as a JSON number and is kept as the text "7".
    const auto forbidden = SipCallCapabilities::FromJson(QStringLiteral(R"({"CallID":7,"CanHoldTransferCall":false})"));
    ASSERT_TRUE(forbidden);
    EXPECT_EQ(forbidden->CallID, "7");
    EXPECT_FALSE(forbidden->CanHoldTransferCall);

    // A missing CanHoldTransferCall reads as true, and the unknown member is ignored.
    const auto defaults = SipCallCapabilities::FromJson(QStringLiteral(R"({"CallID":"c-9","Other":1})"));
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->CallID, "c-9");
    EXPECT_TRUE(defaults->CanHoldTransferCall);

    LogHelper::resetForTesting();
    for (const char* bad : {"not json", "", "[1,2]", "12", "{\"CallID\":", "null"})
        EXPECT_FALSE(SipCallCapabilities::FromJson(QString::fromLatin1(bad))) << bad;
    // Proves that at least one of the failures above was logged, not that each was.
    QFile log(platform::Storage::resolve(FileTarget::CurrentLogPath()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("[ERROR] SipCallCapabilities.FromJson"));
    LogHelper::resetForTesting();

    EXPECT_TRUE(SipCallCapabilities::DefaultCapabilities().CanHoldTransferCall);
    EXPECT_TRUE(SipCallCapabilities::DefaultCapabilities().CallID.isNull());
}

} // namespace
