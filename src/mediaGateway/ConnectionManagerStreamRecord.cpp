/*
 * Follows one platform stream from its first status code to its release. Status events go through
 * onStatus(), which turns the code into streamState and isValid and tells the application; isValid
 * then decides whether pause, resume and the orderly part of a close touch the stream. Listening
 * must be started explicitly after construction. Once the stream is disposed of, the stream
 * pointer is null and the methods that use it do nothing with it.
 */
#include "mediaGateway/ConnectionManagerStreamRecord.h"

#include "logging/LogHelper.h"
#include "mediaGateway/StreamState.h"
#include "mediaGateway/StreamStateChangedEvent.h"
#include "platform/events/EventDispatcher.h"
#include "platform/rtmp/AsyncErrorEvent.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/rtmp/NetStream.h"

using platform::rtmp::AsyncErrorEvent;
using platform::rtmp::NetStatusEvent;

ConnectionManagerStreamRecord::ConnectionManagerStreamRecord(QString name, platform::rtmp::NetStream* s,
                                                             INetStreamHandler* owner, platform::EventDispatcher* applicationEvents)
    : streamName(std::move(name)), stream(s), wrapper(owner), _applicationEvents(applicationEvents) {}

ConnectionManagerStreamRecord::~ConnectionManagerStreamRecord() { disposeStream(); }

void ConnectionManagerStreamRecord::startListeningToEvents() {
    if (!stream) return;
    // The two flags make a repeated call harmless: without them each call would add another pair
    // of listeners.
    if (!_listeningStatus) {
        _listeningStatus = true;
        // The last argument names this record as the listener's owner, which is the key
        // stopListeningToEvents() uses to remove it.
        stream->addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS), [this](platform::Event& e) {
            onStatus(static_cast<NetStatusEvent&>(e).code());
        }, this);
    }
    if (!_listeningErrors) {
        _listeningErrors = true;
        stream->addEventListener(QString::fromLatin1(AsyncErrorEvent::ASYNC_ERROR), [this](platform::Event& e) {
            LogHelper::error(QStringLiteral("Stream {0}: asynchronous error {1}"), streamName, static_cast<AsyncErrorEvent&>(e).text());
        }, this);
    }
}

void ConnectionManagerStreamRecord::stopListeningToEvents() {
    // Works only while the stream pointer is set, so it has to come before disposeStream().
    if (stream) {
        stream->removeEventListeners(QString::fromLatin1(NetStatusEvent::NET_STATUS), this);
        stream->removeEventListeners(QString::fromLatin1(AsyncErrorEvent::ASYNC_ERROR), this);
    }
    _listeningStatus = _listeningErrors = false;
}

void ConnectionManagerStreamRecord::disposeStream() {
    if (!stream) return;
    platform::rtmp::NetStream* s = stream;
    // Cleared before close(), so that a nested call during the close finds null and returns
    // instead of closing twice.
    stream = nullptr;
    s->close();
    // Deletion waits for the event loop, because this may run inside one of the stream's own event
    // handlers.
    s->deleteLater();
}

void ConnectionManagerStreamRecord::closeStream() {
    // Comes first so that status codes caused by the close no longer reach onStatus() and raise no
    // state change.
    stopListeningToEvents();
    if (isValid && stream) {
        stream->attachAudio(nullptr);
        stream->pause();
        stream->seek(0);
    }
    disposeStream();
    // streamState keeps its last value; only the validity and the published name are reset here.
    isValid = false;
    publishName = QStringLiteral("NOTSET");
}

void ConnectionManagerStreamRecord::pauseStream(bool connected) {
    if (connected && isValid && stream) stream->pause();
}

bool ConnectionManagerStreamRecord::resumeStream(bool connected) {
    if (!connected || !isValid || !stream) return false;
    stream->resume();
    return true;
}

void ConnectionManagerStreamRecord::onStatus(const QString& code) {
    if (code.isEmpty()) return;
    struct Mapping {
        const char* code;
        const char* state;
        bool valid;
    };
    // The flag is not the same as "running": NetStream.Play.Stop keeps the record valid, so a
    // stopped stream can still be paused or resumed, while NetStream.Publish.BadName makes it
    // invalid.
    static constexpr Mapping kTable[] = {
        {"NetStream.Publish.Start", StreamState::PUBLISHING_SUCCESS, true},
        {"NetStream.Publish.BadName", StreamState::PUBLISHING_FAILED, false},
        {"NetStream.Failed", StreamState::PUBLISHING_DENIED, false},
        {"NetStream.Play.Start", StreamState::PLAYING_STARTED, true},
        {"NetStream.Play.Stop", StreamState::PLAYING_STOPPED, true},
        {"NetStream.Play.Failed", StreamState::PLAYING_FAILED, false},
        {"NetStream.Play.StreamNotFound", StreamState::PLAYING_FAILED, false},
    };
    // Ignored before the lookup, otherwise the fallback at the end would overwrite streamState
    // with the raw code.
    if (code == QLatin1String("NetStream.Play.Reset")) return;
    for (const Mapping& m : kTable) {
        if (code == QLatin1String(m.code)) {
            streamState = QString::fromLatin1(m.state);
            isValid = m.valid;
            // Raised after both fields are set, so a listener that reads the record sees the new
            // state.
            if (_applicationEvents) _applicationEvents->dispatchEvent(StreamStateChangedEvent(streamState));
            return;
        }
    }
    // A code outside the table, such as NetStream.Buffer.Empty, is kept as raw text; isValid stays
    // as it was and no event is raised.
    streamState = code;
}
