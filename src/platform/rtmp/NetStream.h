#pragma once

#include "platform/events/EventDispatcher.h"
#include "platform/rtmp/AudioPacketSource.h"
#include "platform/rtmp/RtmpMessage.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>

namespace platform::rtmp {

class AudioPacketSource;
class NetConnection;
class RemoteClient;

// A named stream on a connection: plays a live stream (its audio goes to the audio receiver)
// or publishes one (from the attached audio source). The stream id is asked of the server when
// the stream is made; requests made before it arrives are sent as soon as it does. Status comes
// as NetStatusEvent with the server's codes ("NetStream.Play.Start", "NetStream.Publish.Start",
// ...); a stream whose connection goes away reports "NetStream.Failed".
class NetStream : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    using AudioReceiver = std::function<void(const QByteArray& payload, quint32 timestamp)>;

    // Throws std::logic_error when the connection is not up.
    explicit NetStream(NetConnection* connection);
    ~NetStream() override;

    // Seconds buffered before playback; sent to the server as the buffer length.
    double bufferTime() const { return _bufferTime; }
    void setBufferTime(double seconds);

    // start -2: live or recorded, -1: live only; duration -1: to the end; reset clears earlier
    // play requests of the stream.
    void play(const QString& name, double start = -2, double duration = -1, bool reset = true);
    void publish(const QString& name, const QString& type = QStringLiteral("live"));
    // Attaches (or, with nullptr, removes) the audio source of a publishing stream.
    void attachAudio(AudioPacketSource* source);
    AudioPacketSource* audioSource() const { return _source; }
    void pause();
    void resume();
    void seek(double offsetSeconds);
    void close();

    // Receives the audio messages of a playing stream (the payload with its tag byte).
    void setAudioReceiver(AudioReceiver receiver) { _audioReceiver = std::move(receiver); }
    // Takes the stream's data messages ("onMetaData" and the like); not owned.
    void setClient(RemoteClient* client) { _client = client; }
    RemoteClient* client() const { return _client; }

    quint32 streamId() const { return _streamId; }
    bool publishing() const { return _publishing; }

private:
    friend class NetConnection;
    void streamCreated(quint32 id);
    void streamFailed();
    void connectionLost();
    void handleMessage(const RtmpMessage& message);
    void handleStatus(const QVariantMap& info);
    void request(const QString& name, const QVariantList& args);
    void sendAudio(const QByteArray& packet, int durationMs);
    void sendBufferLength();

    QPointer<NetConnection> _connection;
    quint32 _streamId = 0;
    bool _failed = false;
    bool _closed = false;
    bool _publishing = false;
    bool _paused = false;
    double _bufferTime = 0.1;
    std::vector<std::pair<QString, QVariantList>> _queued;
    QPointer<AudioPacketSource> _source;
    QMetaObject::Connection _sourceConnection;
    quint32 _audioTime = 0;
    AudioReceiver _audioReceiver;
    RemoteClient* _client = nullptr;
};

} // namespace platform::rtmp
