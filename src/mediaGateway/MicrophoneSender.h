#pragma once

#include "mediaGateway/INetStreamHandler.h"
#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QString>

class ConnectionManagerStreamRecord;
class IConnectionManager;
namespace platform::media {
class Microphone;
}

// Publishes the microphone on the stream the gateway named for a call, audio only, Speex in
// one 20 ms frame per packet with no silence suppression. Its records are keyed "MC:" + call id.
class MicrophoneSender : public QObject, public platform::EventDispatcher, public INetStreamHandler {
    Q_OBJECT
public:
    static constexpr const char PREFIX[] = "MC:";

    explicit MicrophoneSender(IConnectionManager* manager = nullptr, QObject* parent = nullptr);

    ConnectionManagerStreamRecord* stream(const QString& callId) const;
    QString publishedName(const QString& callId) const;
    QString streamState(const QString& callId) const;
    void publishMicrophoneOnStream(const QString& callId, platform::media::Microphone* microphone, const QString& name,
                                   bool force = false);
    void useMicrophone(const QString& callId, platform::media::Microphone* microphone, bool force = false);
    void publish(const QString& callId, const QString& name);
    void pause(const QString& callId);
    bool resume(const QString& callId);
    void close(const QString& callId, bool forget = true) override;

    static QString key(const QString& callId);

private:
    void attach(ConnectionManagerStreamRecord* record, platform::media::Microphone* microphone, bool force);
    IConnectionManager& manager() const;
    IConnectionManager* _manager;
};
