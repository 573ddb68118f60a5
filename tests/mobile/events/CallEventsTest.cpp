/*
 * Checks that SipCallEvent and ChatEvent clones keep the type and fields they had when cloned, and
 * that a cloned call event can be dispatched to a listener.
 */
#include "mediaGateway/CallState.h"
#include "events/ChatEvent.h"
#include "events/SipCallEvent.h"
#include "platform/events/EventDispatcher.h"

#include <gtest/gtest.h>

using platform::Event;
using platform::EventDispatcher;

TEST(SipCallEvent, RaisedAgainThroughItsCloneWithTheSameFields) {
    EventDispatcher dispatcher;
    std::vector<std::pair<QString, int>> heard;
    dispatcher.addEventListener(SipCallEvent::CALL_STATE_CHANGED, [&](Event& e) {
        auto* call = dynamic_cast<SipCallEvent*>(&e);
        // A failed ASSERT leaves only this lambda, not the test; heard then stays empty and the
        // comparison at the end fails.
        ASSERT_NE(call, nullptr);
        EXPECT_FALSE(call->bubbles());
        EXPECT_FALSE(call->cancelable());
        heard.emplace_back(call->CallID, call->State);
    });

    SipCallEvent original(SipCallEvent::CALL_STATE_CHANGED, "call-7", CallState::RINGING_WITH_EARLY_MEDIA);
    original.stopImmediatePropagation();  // a stop on the original is not carried over
    const std::unique_ptr<Event> copy = original.clone();
    original.State = CallState::COMPLETED;  // nor are later changes of the original
    dispatcher.dispatchEvent(*copy);

    EXPECT_EQ(copy->type(), "callStateChanged");
    // 50 is RINGING_WITH_EARLY_MEDIA, the state at the time of cloning.
    EXPECT_EQ(heard, (std::vector<std::pair<QString, int>>{{"call-7", 50}}));
}

TEST(ChatEvent, CloneKeepsTypeAndConversation) {
    const ChatEvent original(ChatEvent::CHAT_MESSAGE, "conv-42");
    const std::unique_ptr<Event> copy = original.clone();
    // clone() returns the base type, so the cast shows that the copy is still a full ChatEvent.
    auto* chat = dynamic_cast<ChatEvent*>(copy.get());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->type(), "chatMessage");
    EXPECT_EQ(chat->ChatID, "conv-42");

    // The type is the caller's, and so is the clone's.
    const ChatEvent other("somethingElse", "c");
    EXPECT_EQ(other.clone()->type(), "somethingElse");
}
