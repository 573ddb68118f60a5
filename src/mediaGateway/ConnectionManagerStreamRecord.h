#pragma once

#include "platform/rtmp/NetStream.h"

#include <QObject>
#include <QPointer>
#include <QString>

class INetStreamHandler;


// One stream of one call in the registry. It owns the platform stream until it is disposed of,
// and follows the stream's status codes.
class ConnectionManagerStreamRecord : public QObject {
    Q_OBJECT
public:
    ConnectionManagerStreamRecord(QString streamName, platform::rtmp::NetStream* stream, INetStreamHandler* wrapper,
                                  platform::EventDispatcher* applicationEvents);
    ~ConnectionManagerStreamRecord() override;

    bool isValid = false;
    QString streamName;
    QString publishName;
    QPointer<platform::rtmp::NetStream> stream;
    INetStreamHandler* wrapper = nullptr;
    QString streamState;
    QString micName = QStringLiteral("NOTSET");

    void startListeningToEvents();
    void stopListeningToEvents();
    // Stops the stream, closes it on the link and releases it.
    void disposeStream();
    // An owner's close of this record: no more events; a valid stream loses its audio source and
    // is paused and rewound; then it is disposed of and the record marked closed.
    void closeStream();
    // Pause and resume act only on a valid stream while the connection is up; resume says
    // whether it did.
    void pauseStream(bool connected);
    bool resumeStream(bool connected);

    // The handling of one status code (public for the registry's tests of the mapping).
    void onStatus(const QString& code);

private:
    bool _listeningStatus = false;
    bool _listeningErrors = false;
    platform::EventDispatcher* _applicationEvents;
};
