#pragma once

// The state texts of a call's audio stream, mapped from its status codes.
class StreamState {
public:
    StreamState() = delete;

    static constexpr const char PLAYING_STARTED[] = "PlayingStarted";
    static constexpr const char PLAYING_FAILED[] = "PlayingFailed";
    static constexpr const char PLAYING_DENIED[] = "PlayingDenied";
    static constexpr const char PLAYING_STOPPED[] = "PlayingStopped";
    static constexpr const char PUBLISHING_SUCCESS[] = "PublishingSuccess";
    static constexpr const char PUBLISHING_FAILED[] = "PublishingFailed";
    static constexpr const char PUBLISHING_DENIED[] = "PublishingDenied";
    static constexpr const char PUBLISHING_CLOSED[] = "StreamClosed";
};
