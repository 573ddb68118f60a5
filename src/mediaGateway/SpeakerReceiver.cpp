/*
 * Keeps the speaker side of a call as a record in the connection manager, looked up again by key
 * on each operation, so no stream pointer is held here. The first play for a call creates the
 * record, joins its stream to a Speex player and starts listening to events; a later play finds
 * the record and just starts another name on it. Pause, resume and client do nothing for a call
 * without a record. A close that forgets the record makes the next play build everything anew.
 */
#include "mediaGateway/SpeakerReceiver.h"

#include "logging/LogHelper.h"
#include "mediaGateway/ConnectionManager.h"
#include "mediaGateway/ConnectionManagerStreamRecord.h"
#include "platform/media/SpeexPlayer.h"
#include "platform/rtmp/NetStream.h"

SpeakerReceiver::SpeakerReceiver(IConnectionManager* manager, QObject* parent) : QObject(parent), _manager(manager) {}

IConnectionManager& SpeakerReceiver::manager() const { return _manager ? *_manager : ConnectionManager::Instance(); }

// Accepts a bare id or a finished key, so the prefix is not added twice: "42" becomes "SP:42", and
// "SP:42" comes back unchanged.
QString SpeakerReceiver::key(const QString& callId) {
    return callId.left(3) == QLatin1String(PREFIX) ? callId : QString::fromLatin1(PREFIX) + callId;
}

ConnectionManagerStreamRecord* SpeakerReceiver::stream(const QString& callId) const { return manager().stream(key(callId)); }

QString SpeakerReceiver::publishedName(const QString& callId) const {
    ConnectionManagerStreamRecord* r = stream(callId);
    return r ? r->publishName : QStringLiteral("NOT SET");
}

// The name is recorded even when the record has no stream, so publishedName reports what was last
// asked for.
void SpeakerReceiver::playOn(ConnectionManagerStreamRecord* r, const QString& name) {
    r->publishName = name;
    if (r->stream) r->stream->play(name, -1, -1, false);
}

void SpeakerReceiver::play(const QString& callId, const QString& name) {
    try {
        if (!manager().isConnected()) return;
        if (ConnectionManagerStreamRecord* r = stream(callId)) {
            playOn(r, name);
            return;
        }
        ConnectionManagerStreamRecord* r = manager().newStream(key(callId), this);
        if (!r || !r->stream) return;
        r->stream->setBufferTime(0);
        // The stream's audio goes to a player that lives as long as the stream.
        auto* player = new platform::media::SpeexPlayer(16000, r->stream);
        r->stream->setAudioReceiver([player](const QByteArray& payload, quint32 ts) { player->pushPacket(payload, ts); });
        // Connected before start, so that a failure raised while the player starts is also logged
        // and passed on.
        connect(player, &platform::media::SpeexPlayer::outputFailed, this, [this, callId](const QString& why) {
            LogHelper::error(QStringLiteral("SpeakerReceiver.play: call {0} is not heard: {1}"), callId, why);
            emit outputFailed(callId);
        });
        player->start();
        r->startListeningToEvents();
        playOn(r, name);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SpeakerReceiver.play: {0}"), QString::fromUtf8(e.what()));
    }
}

void SpeakerReceiver::pause(const QString& callId) {
    try {
        if (ConnectionManagerStreamRecord* r = stream(callId)) r->pauseStream(manager().isConnected());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SpeakerReceiver.pause: {0}"), QString::fromUtf8(e.what()));
    }
}

bool SpeakerReceiver::resume(const QString& callId) {
    try {
        if (ConnectionManagerStreamRecord* r = stream(callId)) return r->resumeStream(manager().isConnected());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SpeakerReceiver.resume: {0}"), QString::fromUtf8(e.what()));
    }
    return false;
}

// Takes effect just for a call that already has a stream, so it belongs after play.
void SpeakerReceiver::client(const QString& callId, platform::rtmp::RemoteClient* receiver) {
    ConnectionManagerStreamRecord* r = stream(callId);
    if (r && r->stream) r->stream->setClient(receiver);
}

void SpeakerReceiver::close(const QString& callId, bool forget) {
    try {
        ConnectionManagerStreamRecord* r = stream(callId);
        if (!r) return;
        r->closeStream();
        if (forget) manager().forgetStream(key(callId));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SpeakerReceiver.close: {0}"), QString::fromUtf8(e.what()));
    }
}
