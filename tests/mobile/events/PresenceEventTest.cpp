/*
 * Checks that a cloned PresenceEvent brings a listener the profile id and info it had when cloned.
 */
#include "events/PresenceEvent.h"
#include "platform/events/EventDispatcher.h"

#include <gtest/gtest.h>

TEST(PresenceEvent, RaisedAgainThroughItsCloneWithTheSameFields) {
    PresenceEvent original(PresenceEvent::PRESENCE_CHANGED, QStringLiteral("profile-9"), QString());
    EXPECT_FALSE(original.bubbles());
    EXPECT_FALSE(original.cancelable());

    platform::EventDispatcher dispatcher;
    QList<std::pair<QString, QString>> heard;
    bool infoNull = false;
    dispatcher.addEventListener(PresenceEvent::PRESENCE_CHANGED, [&](platform::Event& e) {
        auto* p = dynamic_cast<PresenceEvent*>(&e);
        ASSERT_NE(p, nullptr);
        heard.append({p->ProfileID, p->Info});
        // Kept apart from heard because a null QString compares equal to an empty one, so
        // comparing the texts could not tell them apart.
        infoNull = p->Info.isNull();
    });
    const std::unique_ptr<platform::Event> copy = original.clone();
    // Changed before the dispatch, so "profile-9" below shows that the clone holds its own value.
    original.ProfileID = QStringLiteral("changed later");
    dispatcher.dispatchEvent(*copy);

    EXPECT_EQ(copy->type(), "presenceChanged");
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].first, "profile-9");
    EXPECT_TRUE(infoNull);  // no personal message stays none, not an empty one
}
