#pragma once

#include "mediaGateway/INetStreamHandler.h"
#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QString>

class ConnectionManagerStreamRecord;
class IConnectionManager;
namespace platform::rtmp {
class RemoteClient;
}

// Plays the gateway's stream of a call through the speaker. Its records are keyed "SP:" + call id.
class SpeakerReceiver : public QObject, public platform::EventDispatcher, public INetStreamHandler {
    Q_OBJECT
public:
    static constexpr const char PREFIX[] = "SP:";

    explicit SpeakerReceiver(IConnectionManager* manager = nullptr, QObject* parent = nullptr);

    ConnectionManagerStreamRecord* stream(const QString& callId) const;
    QString publishedName(const QString& callId) const;
    void play(const QString& callId, const QString& name);
    void pause(const QString& callId);
    bool resume(const QString& callId);
    void client(const QString& callId, platform::rtmp::RemoteClient* receiver);
    void close(const QString& callId, bool forget = true) override;

    static QString key(const QString& callId);

signals:
    // The call's far end can no longer be heard: no output to play to, or the output stopped.
    void outputFailed(const QString& callId);

private:
    void playOn(ConnectionManagerStreamRecord* record, const QString& name);
    IConnectionManager& manager() const;
    IConnectionManager* _manager;
};
