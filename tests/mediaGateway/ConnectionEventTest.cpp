/*
 * Sends one ConnectionEvent for each of four connection states through a dispatcher and checks
 * that a listener on the single type string hears them all in order, each with its own state text.
 */
#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionState.h"
#include "platform/events/EventDispatcher.h"

#include <gtest/gtest.h>

using platform::Event;

TEST(ConnectionEvent, EveryStateTravelsUnderTheOneTypeAndSurvivesAClone) {
    platform::EventDispatcher dispatcher;
    QStringList heard;
    dispatcher.addEventListener("ConnectionEvent.ConnectionStateChanged", [&](Event& e) {
        // The events dispatched are clones held as Event, so a null result here would mean that
        // clone() had lost the derived type.
        auto* connection = dynamic_cast<ConnectionEvent*>(&e);
        ASSERT_NE(connection, nullptr);
        heard << connection->connectionState();
    });

    for (const char* state : {ConnectionState::SUCCESS, ConnectionState::CLOSED, ConnectionState::FAILED,
                              ConnectionState::CHANGED}) {
        const ConnectionEvent original(state);
        EXPECT_EQ(original.type(), ConnectionEvent::CONNECTION_STATE_CHANGED);
        const std::unique_ptr<Event> copy = original.clone();
        EXPECT_EQ(copy->type(), "ConnectionEvent.ConnectionStateChanged");
        dispatcher.dispatchEvent(*copy);
    }
    EXPECT_EQ(heard, (QStringList{"Success", "Closed", "Failed", "ServerChanged"}));
}
