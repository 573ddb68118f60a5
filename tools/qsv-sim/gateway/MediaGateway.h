#pragma once

#include "qsv-sim/CallControl.h"
#include "qsv-sim/Listener.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QVariantList>
#include <vector>

namespace platform::rtmp {
class RtmpServerConnection;
struct RtmpCommand;
} // namespace platform::rtmp

namespace qsvsim {

// The server's SIP media gateway, simulated: an RTMP server (our own codec, server side) on port
// 8190 with the application "SIPGateway". A softphone connects with its session id and extension,
// is told it is registered, sends its commands through "InvokeOnConnection" and its keep-alives,
// and hears the gateway's ten callbacks through "onMethodInvoked". Behind it sit scripted
// colleagues (who answer, ring out, are busy, or call the user) and an echo extension whose call
// plays the user's own published stream back.
class MediaGateway : public QObject, public Listener, public CallControl {
    Q_OBJECT
public:
    enum class Behaviour { Answers, RingsOut, Busy, Echo };
    struct Colleague {
        QString number;
        QString name;
        Behaviour behaviour;
    };
    // One call as the gateway keeps it.
    struct Call {
        QString id;
        QString remote;
        bool incoming = false;
        int state = 0;
        Behaviour behaviour = Behaviour::Answers;
        QString microphoneStream;  // the stream the client publishes on
        QString speakerStream;     // the stream the client plays
    };
    // A command the client sent, as received.
    struct Command {
        QString name;
        QVariantList args;
    };

    static constexpr quint16 DEFAULT_PORT = 8190;
    static constexpr const char APPLICATION[] = "SIPGateway";

    explicit MediaGateway(quint16 port = DEFAULT_PORT, QObject* parent = nullptr);
    ~MediaGateway() override;

    QString name() const override { return QStringLiteral("media gateway"); }
    bool start(const QString& address, QString* error) override;
    void stop() override;
    QString describe() const override;
    // The gateway's control lines: colleagues calling the user, hanging up, how each colleague
    // answers, the gateway going away and coming back.
    QString command(const QString& verb, const QStringList& words) override;
    QString usage() const override { return controlLines(); }
    static QString controlLines();
    // The port it listens on; after stop() the one it will listen on again.
    quint16 port() const { return _server.isListening() ? _server.serverPort() : _port; }
    // "ADDRESS:PORT/SIPGateway", as the client's settings name it.
    QString address() const;

    // The colleagues behind the gateway, by number: 2001 answers, 2002 rings out, 2003 is busy,
    // 2999 is the echo extension. Tests may change them.
    QHash<QString, Colleague> colleagues;
    // How long a colleague takes to answer, and how long a call rings out before it is given up.
    int answerDelayMs = 1500;
    int ringOutMs = 30000;

    // A colleague calls the user (every connected softphone); returns the call id. A call from
    // the echo extension echoes once answered.
    QString callUser(const QString& fromNumber);
    // The far end hangs up.
    void hangUp(const QString& callId, const QString& reason = QStringLiteral("Hung up"));
    // Closes every client link at once, as a network failure would.
    void dropLinks();
    // While refusing, the gateway still takes connections but rejects every softphone's connect,
    // as a gateway that has lost its SIP side does.
    void setRefusing(bool refusing) { _refusing = refusing; }
    bool refusing() const { return _refusing; }
    // Listens again on the address and port it had before stop(); false when it cannot.
    bool restart(QString* error);
    bool listening() const { return _server.isListening(); }
    // When each softphone connect arrived (platform clock, ms), accepted or refused.
    const QList<qint64>& connectAttempts() const { return _connectAttempts; }
    // Sends one callback to every connected softphone, with arguments exactly as given (tests of
    // bad input use it).
    void sendCallback(const QString& name, const QVariantList& args);

    const QHash<QString, Call>& calls() const { return _calls; }
    const std::vector<Command>& commands() const { return _commands; }
    QStringList commandNames() const;
    int keepAlives() const { return _keepAlives; }
    int connectedClients() const;
    // The extension and session id of the last accepted client.
    QString lastExtension() const { return _lastExtension; }
    QString lastSessionId() const { return _lastSessionId; }
    // A command of the REST call-control service, run for the softphone of that session.
    bool runForSession(const QString& sessionId, const QString& name, const QVariantList& args) override;
    // Without a registrar no softphone is let in: nothing could vouch for the session it names.
    void setRegistrar(const SoftphoneRegistrar* registrar) override { _registrar = registrar; }

    // Audio packets relayed from a client's microphone stream back to its speaker stream.
    int echoedPackets() const { return _echoed; }

Q_SIGNALS:
    void commandReceived(const QString& name);
    void clientConnected();

private:
    struct Link {
        QPointer<platform::rtmp::RtmpServerConnection> connection;
        QHash<QString, quint32> playing;     // stream name -> stream id the client plays it on
        QHash<quint32, QString> publishing;  // stream id -> stream name the client publishes
        QString sessionId;                   // as its accepted connect named them
        QString extension;
    };

    void accept();
    void onCommand(Link& link, const platform::rtmp::RtmpCommand& command, quint32 streamId);
    void onAudio(Link& link, quint32 streamId, const QByteArray& payload, quint32 timestamp);
    // Every command, from a link or from the REST service, is recorded and run here.
    void run(const QString& name, const QVariantList& args);
    void invoke(const QString& name, const QVariantList& args);
    void place(const QString& number);
    void answered(const QString& callId);
    void setState(const QString& callId, int state, const QString& reason = QString());
    void end(const QString& callId, int state, const QString& reason);
    void later(int ms, std::function<void()> fn);

    QTcpServer _server;
    quint16 _port;
    std::vector<std::unique_ptr<Link>> _links;
    QHash<QString, Call> _calls;
    std::vector<Command> _commands;
    int _nextCall = 1;
    int _keepAlives = 0;
    int _echoed = 0;
    QString _lastExtension;
    QString _lastSessionId;
    QHostAddress _address;
    bool _refusing = false;
    const SoftphoneRegistrar* _registrar = nullptr;
    QList<qint64> _connectAttempts;
};

} // namespace qsvsim
