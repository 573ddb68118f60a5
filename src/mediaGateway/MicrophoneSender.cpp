/*
 * Puts a call's microphone audio on a named outgoing stream and controls it by call id. Each
 * operation looks up the call's record in the connection manager's registry under the prefixed
 * key, so this class holds no stream itself. publishMicrophoneOnStream() gets a record, starts
 * listening, attaches the microphone and publishes; pause, resume and close then act on that
 * record. The public operations that change a stream catch standard exceptions and log them, so a
 * failed one looks to its caller like one that did nothing.
 */
#include "mediaGateway/MicrophoneSender.h"

#include "logging/LogHelper.h"
#include "mediaGateway/ConnectionManager.h"
#include "mediaGateway/ConnectionManagerStreamRecord.h"
#include "platform/media/Microphone.h"
#include "platform/rtmp/NetStream.h"

#include <stdexcept>

MicrophoneSender::MicrophoneSender(IConnectionManager* manager, QObject* parent) : QObject(parent), _manager(manager) {}

// Resolved on each use, so a sender built without a manager touches the process-wide one only when
// it is needed.
IConnectionManager& MicrophoneSender::manager() const { return _manager ? *_manager : ConnectionManager::Instance(); }

QString MicrophoneSender::key(const QString& callId) {
    // Accepts a bare id or a full key: "42" becomes "MC:42" and "MC:42" stays as it is, so a key
    // can be passed through twice without harm.
    return callId.left(3) == QLatin1String(PREFIX) ? callId : QString::fromLatin1(PREFIX) + callId;
}

ConnectionManagerStreamRecord* MicrophoneSender::stream(const QString& callId) const { return manager().stream(key(callId)); }

QString MicrophoneSender::publishedName(const QString& callId) const {
    ConnectionManagerStreamRecord* r = stream(callId);
    // "NOT SET" means that no record exists; a record that was closed but kept answers "NOTSET",
    // without the space.
    return r ? r->publishName : QStringLiteral("NOT SET");
}

QString MicrophoneSender::streamState(const QString& callId) const {
    ConnectionManagerStreamRecord* r = stream(callId);
    return r ? r->streamState : QStringLiteral("NOT SET");
}

void MicrophoneSender::attach(ConnectionManagerStreamRecord* r, platform::media::Microphone* microphone, bool force) {
    // An unknown call is ignored before the microphone is checked, so a null microphone throws
    // only when there is a record to attach it to.
    if (!r) return;
    if (!microphone) throw std::invalid_argument("no microphone given");
    // The same device is not attached again unless forced. With micName "Headset", a second attach
    // of "Headset" returns here, and force runs the whole setup again.
    if (!force && microphone->name() == r->micName) return;
    // The microphone feeds one stream at a time: take it off every other registered stream.
    for (ConnectionManagerStreamRecord* other : manager().findStreamsWithNameNotEqualTo(r->streamName))
        if (other->stream) other->stream->attachAudio(nullptr);
    // Recorded even if the stream is already gone; the attachment itself then does not take place.
    r->micName = microphone->name();
    microphone->setCodec(QStringLiteral("Speex"));
    microphone->setFramesPerPacket(1);
    microphone->setSilenceLevel(0);
    if (r->stream) r->stream->attachAudio(microphone);
}

void MicrophoneSender::publishMicrophoneOnStream(const QString& callId, platform::media::Microphone* microphone,
                                                 const QString& name, bool force) {
    try {
        // Checked before newStream(), so an empty name leaves no record behind.
        if (name.isEmpty()) return;
        ConnectionManagerStreamRecord* r = manager().newStream(key(callId), this);
        if (!r || !r->stream) return;
        // Listening starts before publish(), so that the gateway's answer reaches onStatus() and
        // can make the record valid.
        r->startListeningToEvents();
        try {
            attach(r, microphone, force);
        } catch (const std::exception& e) {
            // Published all the same, without an audio source.
            LogHelper::error(QStringLiteral("MicrophoneSender.publishMicrophoneOnStream: {0}"), QString::fromUtf8(e.what()));
        }
        r->stream->publish(name, QStringLiteral("live"));
        // Set only once publish() has returned; after a throw the record keeps its earlier name.
        r->publishName = name;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MicrophoneSender.publishMicrophoneOnStream: {0}"), QString::fromUtf8(e.what()));
    }
}

void MicrophoneSender::useMicrophone(const QString& callId, platform::media::Microphone* microphone, bool force) {
    try {
        // With no record for the call, stream() gives null and attach() does nothing.
        attach(stream(callId), microphone, force);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MicrophoneSender.useMicrophone: {0}"), QString::fromUtf8(e.what()));
    }
}

void MicrophoneSender::publish(const QString& callId, const QString& name) {
    try {
        // Tested first, so no record is created while the connection is down.
        if (!manager().isConnected()) return;
        ConnectionManagerStreamRecord* r = stream(callId);
        // An existing record is published again under the new name with whatever audio source it
        // has; this path attaches no microphone.
        if (!r) {
            r = manager().newStream(key(callId), this);
            if (!r || !r->stream) return;
            r->startListeningToEvents();
        }
        r->publishName = name;
        if (r->stream) r->stream->publish(name, QStringLiteral("live"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MicrophoneSender.publish: {0}"), QString::fromUtf8(e.what()));
    }
}

void MicrophoneSender::pause(const QString& callId) {
    try {
        ConnectionManagerStreamRecord* r = stream(callId);
        if (!r) return;
        // A stream published a moment ago carries audio before the gateway confirms it: a mute
        // then holds it at once, or the first packets of a muted call would go out.
        if (!r->isValid && r->stream && manager().isConnected()) {
            r->stream->pause();
            return;
        }
        // Reached for a valid stream, or when there is no stream or no connection; in the last two
        // cases pauseStream() does nothing.
        r->pauseStream(manager().isConnected());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MicrophoneSender.pause: {0}"), QString::fromUtf8(e.what()));
    }
}

bool MicrophoneSender::resume(const QString& callId) {
    try {
        ConnectionManagerStreamRecord* r = stream(callId);
        if (!r) return false;
        // Mirrors the early branch in pause(): pauseStream() and resumeStream() refuse a record
        // that is not valid yet, so a mute set before confirmation could not be lifted through
        // them.
        if (!r->isValid && r->stream && manager().isConnected()) {
            r->stream->resume();  // held before its confirmation (see pause)
            return true;
        }
        return r->resumeStream(manager().isConnected());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MicrophoneSender.resume: {0}"), QString::fromUtf8(e.what()));
    }
    // Reached after an exception only; the caller cannot tell it from an unknown call or a lost
    // connection.
    return false;
}

void MicrophoneSender::close(const QString& callId, bool forget) {
    try {
        ConnectionManagerStreamRecord* r = stream(callId);
        if (!r) return;
        r->closeStream();
        // closeStream() leaves this field alone. Without the reset, attaching the same device to a
        // kept record would stop at the name check in attach().
        r->micName = QStringLiteral("NOTSET");
        // Must be last, since the record may no longer exist afterwards. Without forget it stays
        // registered with a null stream and isValid false.
        if (forget) manager().forgetStream(key(callId));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MicrophoneSender.close: {0}"), QString::fromUtf8(e.what()));
    }
}
