/*
 * Lets softphones in over RTMP, keeps a Link for each accepted socket and one table of calls that
 * all links share, and plays the far end of those calls. Commands from a link (onCommand) and from
 * runForSession meet in run, which records them and hands them to invoke. From there calls move
 * through setState and end, and sendCallback tells every connected softphone. Delayed steps go
 * through later and look the call up again by its id, because it may have ended in the meantime.
 * Audio takes a path of its own: onAudio matches the stream names noted at play and publish with
 * those that answered gave the call.
 */
#include "MediaGateway.h"

#include "platform/rtmp/RtmpCommand.h"
#include "platform/rtmp/RtmpMessage.h"
#include "platform/rtmp/RtmpServerConnection.h"
#include "platform/runtime/Clock.h"
#include "qsv-sim/SoftphoneRegistrar.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace qsvsim {

namespace {
// The gateway's call states, as its callbacks carry them.
constexpr int SETUP = 10, RINGING = 30, ANSWERED = 70, LOCAL_HELD = 80, IN_CALL = 120, COMPLETED = 130,
              REJECTED = 140, CANCELLED = 150, BUSY = 160;
} // namespace

// Nothing listens yet: the port is opened by start, so the colleagues can still be changed before
// the first softphone arrives.
MediaGateway::MediaGateway(quint16 port, QObject* parent) : QObject(parent), _port(port) {
    colleagues.insert(QStringLiteral("2001"), {QStringLiteral("2001"), QStringLiteral("Alex Morgan"), Behaviour::Answers});
    colleagues.insert(QStringLiteral("2002"), {QStringLiteral("2002"), QStringLiteral("Sam Patel"), Behaviour::RingsOut});
    colleagues.insert(QStringLiteral("2003"), {QStringLiteral("2003"), QStringLiteral("Robin Lee"), Behaviour::Busy});
    colleagues.insert(QStringLiteral("2999"), {QStringLiteral("2999"), QStringLiteral("Echo test"), Behaviour::Echo});
    QObject::connect(&_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

// The connections are children of this object and are deleted only by the QObject base, after the
// members are gone. Stopping here closes them while the links and the server still exist.
MediaGateway::~MediaGateway() { stop(); }

bool MediaGateway::start(const QString& address, QString* error) {
    // A second start is a success and changes nothing, even with another address; restart relies
    // on this when the gateway was never down.
    if (_server.isListening()) return true;
    if (!_server.listen(QHostAddress(address), _port)) {
        if (error) *error = QStringLiteral("media gateway: ") + _server.errorString();
        return false;
    }
    // A free port once taken is kept: the gateway comes back where its clients look for it.
    _port = _server.serverPort();
    // Kept only once listening has succeeded. A null address is how restart knows that there is
    // nothing to come back to.
    _address = QHostAddress(address);
    return true;
}

// While the gateway is listening this does nothing and returns true, so lifting a refusal with
// "gateway up" needs no check of its own.
bool MediaGateway::restart(QString* error) {
    if (_address.isNull()) {
        if (error) *error = QStringLiteral("media gateway: never started");
        return false;
    }
    return start(_address.toString(), error);
}

// Calls and their timers are left alone. A call that rings while the gateway goes down still runs
// out on time, but its callbacks reach nobody because no link is left.
void MediaGateway::stop() {
    dropLinks();
    _server.close();
}

QString MediaGateway::describe() const {
    return QStringLiteral("rtmp://%1:%2/%3").arg(_server.serverAddress().toString()).arg(port()).arg(QLatin1String(APPLICATION));
}

QString MediaGateway::address() const {
    return QStringLiteral("%1:%2/%3").arg(_server.serverAddress().toString()).arg(port()).arg(QLatin1String(APPLICATION));
}

// A link stays in the list after its client has gone, until dropLinks. The size of the list is
// therefore no count of clients, and each link has to be asked.
int MediaGateway::connectedClients() const {
    int n = 0;
    for (const auto& l : _links) n += l->connection && l->connection->connected();
    return n;
}

QStringList MediaGateway::commandNames() const {
    QStringList out;
    for (const Command& c : _commands) out << c.name;
    return out;
}

// Even with 0 ms the function runs from the event loop, after the caller has returned. Having this
// object as context drops the pending functions when the gateway is destroyed. A negative delay
// counts as 0.
void MediaGateway::later(int ms, std::function<void()> fn) { QTimer::singleShot(qMax(0, ms), this, std::move(fn)); }

void MediaGateway::accept() {
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        // Held by pointer because the callbacks below keep the Link's address, which must not move
        // when the vector grows.
        auto link = std::make_unique<Link>();
        auto* connection = new platform::rtmp::RtmpServerConnection(socket, this);
        link->connection = connection;
        Link* l = link.get();
        // Only a softphone of this application is let in, with a session the server opened and
        // as one of the softphone endpoints of that session's user: an extension named by the
        // peer is never taken on its word.
        connection->acceptConnect = [this, l](const platform::rtmp::RtmpCommand& c) {
            _connectAttempts.append(platform::Clock::nowMs());
            if (_refusing) return false;
            const QString app = c.commandObject.toMap().value(QStringLiteral("app")).toString();
            // The size check also guards the two at() calls below, which must not be reached with
            // fewer than two arguments.
            if (app != QLatin1String(APPLICATION) || c.args.size() < 2) return false;
            const QString session = c.args.at(0).toString();
            const QString extension = c.args.at(1).toString();
            if (session.isEmpty() || extension.isEmpty()) return false;
            if (!_registrar || !_registrar->mayRegister(session, extension)) return false;
            // Written only after every check has passed: a refused connect leaves the last
            // accepted client as it was and its own link without a session.
            _lastSessionId = session;
            _lastExtension = extension;
            l->sessionId = session;
            l->extension = extension;
            return true;
        };
        QObject::connect(connection, &platform::rtmp::RtmpServerConnection::connectReceived, this,
                         [this, connection](const platform::rtmp::RtmpCommand&) {
                             // Registered once the connect has been answered.
                             later(0, [this, connection] {
                                 if (!connection || !connection->connected()) return;
                                 // Goes to this connection alone and not through sendCallback,
                                 // since the other softphones' registration has not changed. The
                                 // signal comes after it, so whatever a handler sends follows the
                                 // registration.
                                 connection->call(QStringLiteral("onMethodInvoked"),
                                                  {QStringLiteral("OnSetReadyStatus"), QVariantList{true, _lastExtension}});
                                 emit clientConnected();
                             });
                         });
        QObject::connect(connection, &platform::rtmp::RtmpServerConnection::commandReceived, this,
                         [this, l](const platform::rtmp::RtmpCommand& c, quint32 streamId) { onCommand(*l, c, streamId); });
        QObject::connect(connection, &platform::rtmp::RtmpServerConnection::audioReceived, this,
                         [this, l](quint32 streamId, const QByteArray& payload, quint32 timestamp) {
                             onAudio(*l, streamId, payload, timestamp);
                         });
        _links.push_back(std::move(link));
    }
}

// The connections are closed before the list is cleared, because the links hold the pointers
// needed to reach them. The stream names go with the links, so a softphone that comes back has to
// play and publish again.
void MediaGateway::dropLinks() {
    for (auto& l : _links)
        if (l->connection) l->connection->close();
    _links.clear();
}

// The arguments travel as one nested list, not spread out: a call g1 in SETUP goes out as
// "onMethodInvoked" with "OnCallStateChanged" and the list (g1, 10).
void MediaGateway::sendCallback(const QString& name, const QVariantList& args) {
    for (auto& l : _links)
        if (l->connection && l->connection->connected())
            l->connection->call(QStringLiteral("onMethodInvoked"), {name, args});
}

void MediaGateway::onCommand(Link& link, const platform::rtmp::RtmpCommand& c, quint32 streamId) {
    // Keep-alives are counted and signalled but kept out of the recorded commands, which would
    // otherwise fill up with them.
    if (c.name == QLatin1String("Keepalive")) {
        ++_keepAlives;
        emit commandReceived(c.name);
        return;
    }
    if (c.name == QLatin1String("play") && !c.args.isEmpty()) {
        // Keyed by name here and by stream id for publish below, because onAudio starts from the
        // id a packet came in on and ends with the name of the speaker stream. Playing a name
        // again replaces its id.
        link.playing.insert(c.args.at(0).toString(), streamId);
        return;
    }
    if (c.name == QLatin1String("publish") && !c.args.isEmpty()) {
        link.publishing.insert(streamId, c.args.at(0).toString());
        return;
    }
    if (c.name != QLatin1String("InvokeOnConnection") || c.args.isEmpty()) return;
    // "InvokeOnConnection"(name, [[arguments]]): anything else is no command of this gateway.
    const QString name = c.args.at(0).toString();
    QVariantList args;
    if (c.args.size() > 1) {
        // The arguments sit two lists deep: "InvokeOnConnection"("Call", [["2001"]]) gives the
        // name Call and the arguments (2001). Without the second parameter, or with an empty outer
        // list, the command runs with no arguments.
        const QVariantList outer = c.args.at(1).toList();
        if (!outer.isEmpty()) args = outer.at(0).toList();
    }
    run(name, args);
}

// The command is recorded before it runs and signalled after, so a handler of commandReceived
// finds both the record and the effect. Names that invoke does not know are recorded too.
void MediaGateway::run(const QString& name, const QVariantList& args) {
    _commands.push_back({name, args});
    invoke(name, args);
    emit commandReceived(name);
}

bool MediaGateway::runForSession(const QString& sessionId, const QString& name, const QVariantList& args) {
    // An empty id is turned away first, since it would compare equal to the empty session of a
    // link whose connect was not accepted. When false is returned, nothing has been recorded or
    // run.
    if (sessionId.isEmpty()) return false;
    const bool registered = std::any_of(_links.begin(), _links.end(), [&](const std::unique_ptr<Link>& l) {
        return l->connection && l->connection->connected() && l->sessionId == sessionId;
    });
    if (!registered) return false;
    run(name, args);
    return true;
}

// For a call g1 whose client publishes mic-g1 on stream 1 and plays spk-g1 on stream 2, a packet
// that comes in on 1 goes back on 2 with its timestamp and payload unchanged. A held call is
// silent, because only IN_CALL echoes.
void MediaGateway::onAudio(Link& link, quint32 streamId, const QByteArray& payload, quint32 timestamp) {
    const QString published = link.publishing.value(streamId);
    if (published.isEmpty()) return;
    // The echo extension: what the user says on its microphone stream comes back on its speaker.
    for (const Call& call : _calls) {
        if (call.behaviour != Behaviour::Echo || call.state != IN_CALL || call.microphoneStream != published) continue;
        // A missing entry gives 0, which stands for a speaker stream the client is not playing
        // yet; such packets are dropped.
        const quint32 playId = link.playing.value(call.speakerStream);
        if (!playId || !link.connection) continue;
        platform::rtmp::RtmpMessage echo;
        echo.type = platform::rtmp::RtmpMessage::kAudio;
        echo.chunkStreamId = 6;
        echo.streamId = playId;
        echo.timestamp = timestamp;
        echo.payload = payload;
        link.connection->sendMessage(echo);
        ++_echoed;
    }
}

// The callback goes out even for an id that is not in the table, so callers make sure of the call
// first. The reason is left off only when it is null: RINGING sends (g1, 30), while a busy end
// sends (g1, 160, Busy Here).
void MediaGateway::setState(const QString& callId, int state, const QString& reason) {
    if (_calls.contains(callId)) _calls[callId].state = state;
    QVariantList args{callId, state};
    if (!reason.isNull()) args << reason;
    sendCallback(QStringLiteral("OnCallStateChanged"), args);
}

// An unknown id is passed over in silence, which makes a second hang-up or a late timer harmless.
// The final state is stored and sent before the entry goes, and after that the id matches nothing.
void MediaGateway::end(const QString& callId, int state, const QString& reason) {
    if (!_calls.contains(callId)) return;
    setState(callId, state, reason);
    _calls.remove(callId);
}

// The stream names are set before any callback goes out. The softphones then hear, for g1, the
// states 70 and 120 and last OnInCall with mic-g1 and spk-g1; that callback carries no call id, so
// it has to follow the state change it belongs to.
void MediaGateway::answered(const QString& callId) {
    if (!_calls.contains(callId)) return;
    Call& call = _calls[callId];
    call.microphoneStream = QStringLiteral("mic-") + callId;
    call.speakerStream = QStringLiteral("spk-") + callId;
    setState(callId, ANSWERED);
    setState(callId, IN_CALL);
    sendCallback(QStringLiteral("OnInCall"), {call.microphoneStream, call.speakerStream});
}

void MediaGateway::place(const QString& number) {
    // Calls in both directions share one counter and differ in the letter, as in g1, i2, g3. Ids
    // are not used again, so a timer left over from an ended call cannot hit a newer one.
    const QString id = QStringLiteral("g%1").arg(_nextCall++);
    // A number nobody has set up is treated as a colleague who answers.
    const Colleague colleague =
        colleagues.value(number, Colleague{number, QString(), Behaviour::Answers});
    Call call;
    call.id = id;
    call.remote = number;
    call.behaviour = colleague.behaviour;
    // The call must be in the table before setState, which otherwise would send SETUP without
    // storing it.
    _calls.insert(id, call);
    setState(id, SETUP);
    sendCallback(QStringLiteral("OnCallInfo"),
                 {QString::fromUtf8(QJsonDocument(QJsonObject{{"CallID", id}, {"CanHoldTransferCall", true}}).toJson(QJsonDocument::Compact))});
    // After SETUP and the call info a busy colleague gives 160 and the call is gone. The echo
    // extension goes straight to 70 and 120 without ringing. The other two ring at 30 and leave
    // the rest to a timer.
    switch (colleague.behaviour) {
    case Behaviour::Busy:
        end(id, BUSY, QStringLiteral("Busy Here"));
        return;
    case Behaviour::Echo:
        answered(id);
        return;
    case Behaviour::RingsOut:
        setState(id, RINGING);
        later(ringOutMs, [this, id] { end(id, CANCELLED, QStringLiteral("No answer")); });
        return;
    case Behaviour::Answers:
        setState(id, RINGING);
        // The state is checked again when the timer fires: if the user hangs up after 800 of the
        // 1500 ms, the id is gone and nothing is answered. The delay is read when the call is
        // placed, so changing it later affects only new calls.
        later(answerDelayMs, [this, id] {
            if (_calls.contains(id) && _calls[id].state == RINGING) answered(id);
        });
        return;
    }
}

// No timer is started: an incoming call rings until a command or the far end ends it, or Accept
// answers it. OnCallRequest goes out before the first state, so the softphone knows the id when
// the state arrives. An unknown number can call too, but gets no OnContactMatch.
QString MediaGateway::callUser(const QString& fromNumber) {
    const QString id = QStringLiteral("i%1").arg(_nextCall++);
    Call call;
    call.id = id;
    call.remote = fromNumber;
    call.incoming = true;
    call.state = RINGING;
    const Colleague colleague = colleagues.value(fromNumber);
    // A call from the echo extension echoes once answered, as a call to it does.
    if (colleagues.contains(fromNumber)) call.behaviour = colleague.behaviour;
    _calls.insert(id, call);
    sendCallback(QStringLiteral("OnCallRequest"), {id, fromNumber});
    setState(id, RINGING);
    if (!colleague.name.isEmpty())
        sendCallback(QStringLiteral("OnContactMatch"),
                     {id, QVariantMap{{QStringLiteral("Name"), colleague.name}, {QStringLiteral("ID"), colleague.number}}});
    return id;
}

void MediaGateway::hangUp(const QString& callId, const QString& reason) { end(callId, COMPLETED, reason); }

// Commands that do not fit the state of the call, such as Hold while it rings, are dropped without
// a callback. Arguments are read with value(), which gives an empty string for a missing one where
// at() would be out of range.
void MediaGateway::invoke(const QString& name, const QVariantList& args) {
    const QString first = args.value(0).toString();
    if (name == QLatin1String("Call")) {
        place(first);
    } else if (name == QLatin1String("Accept")) {
        // A second Accept finds the call at 120 and no longer at 30, and does nothing.
        if (_calls.contains(first) && _calls[first].state == RINGING) answered(first);
    } else if (name == QLatin1String("Reject")) {
        end(first, REJECTED, QStringLiteral("Decline"));
    } else if (name == QLatin1String("HangUp")) {
        end(first, COMPLETED, QStringLiteral("Hung up"));
    } else if (name == QLatin1String("Hold")) {
        if (_calls.contains(first) && _calls[first].state == IN_CALL) setState(first, LOCAL_HELD);
    } else if (name == QLatin1String("Retrieve")) {
        if (_calls.contains(first) && _calls[first].state == LOCAL_HELD) {
            // The call keeps its streams while held. OnInCall names the same pair again, and
            // ANSWERED is not repeated.
            setState(first, IN_CALL);
            sendCallback(QStringLiteral("OnInCall"), {_calls[first].microphoneStream, _calls[first].speakerStream});
        }
    } else if (name == QLatin1String("TransferAnnounced")) {
        const QString enquiry = args.value(1).toString();
        // The outcome is sent before the calls end, so the softphone hears of the transfer while
        // it still has them. Both the first call and the enquiry then complete.
        sendCallback(QStringLiteral("OnTransferStateChanged"), {first, 202});
        end(first, COMPLETED, QStringLiteral("Transferred"));
        end(enquiry, COMPLETED, QStringLiteral("Transferred"));
    } else if (name == QLatin1String("TransferBlind")) {
        const QString target = args.value(1).toString();
        // A busy target leaves the first call as it was, so the user can go on talking; with any
        // other target, known or not, the call completes.
        if (colleagues.value(target).behaviour == Behaviour::Busy && colleagues.contains(target)) {
            sendCallback(QStringLiteral("OnTransferStateChanged"), {first, 486});
        } else {
            sendCallback(QStringLiteral("OnTransferStateChanged"), {first, 202});
            end(first, COMPLETED, QStringLiteral("Transferred"));
        }
    } else if (name == QLatin1String("HandOff")) {
        // The desk phone takes the call up: the softphone's leg ends.
        for (const Call& c : QList<Call>(_calls.values()))
            if (c.state == IN_CALL) end(c.id, COMPLETED, QStringLiteral("Handed off"));
    }
    // SendDigits, SetFailOverDevice and Close are only recorded.
}

namespace {

// These words are read both ways: "colleagues" prints them and "colleague" compares its second
// word with them. A new behaviour needs a case here, a place in that command's list and a word in
// controlLines.
const char* behaviourName(MediaGateway::Behaviour b) {
    switch (b) {
    case MediaGateway::Behaviour::Answers: return "answers";
    case MediaGateway::Behaviour::RingsOut: return "rings-out";
    case MediaGateway::Behaviour::Busy: return "busy";
    case MediaGateway::Behaviour::Echo: return "echo";
    }
    return "answers";
}

} // namespace

QString MediaGateway::controlLines() {
    return QStringLiteral(
        "  call FROM                        a colleague (FROM, e.g. 2001) calls the user's softphone\n"
        "  hangup [CALL-ID]                 the far end hangs up that call (every call without an id)\n"
        "  calls                            the gateway's calls as ID:STATE:NUMBER\n"
        "  colleague NUMBER answers|rings-out|busy|echo [NAME...]\n"
        "                                   how that extension takes the user's calls\n"
        "  colleagues                       the extensions and how each takes a call\n"
        "  gateway [down|refuse|up|drop]    its state; stop listening, reject every softphone,\n"
        "                                   serve again, or close the softphones' links once\n");
}

// Replies start with "ok" or "error". A verb that is not the gateway's gives a null string, which
// sets it apart from a line that was understood but failed.
QString MediaGateway::command(const QString& verb, const QStringList& words) {
    if (verb == QLatin1String("call")) {
        const QString from = words.value(0);
        if (from.isEmpty() || words.size() > 1) return QStringLiteral("error say call FROM, e.g. call 2001");
        if (connectedClients() == 0) return QStringLiteral("error no softphone is registered");
        return QStringLiteral("ok call ") + callUser(from);
    }
    if (verb == QLatin1String("hangup")) {
        QStringList ids;
        if (words.isEmpty()) {
            // The keys are a copy, so hanging up may change the table. They are sorted because a
            // hash has no fixed order; the order is that of text, with g10 before g2.
            ids = _calls.keys();
            ids.sort();
        } else {
            ids = words;
        }
        if (ids.isEmpty()) return QStringLiteral("error no call");
        // All ids are checked before the first call ends, so one unknown id in the line leaves
        // every call untouched.
        for (const QString& id : ids)
            if (!_calls.contains(id)) return QStringLiteral("error no call %1").arg(id);
        for (const QString& id : ids) hangUp(id);
        return QStringLiteral("ok hangup ") + ids.join(QLatin1Char(' '));
    }
    if (verb == QLatin1String("calls")) {
        QStringList ids = _calls.keys();
        ids.sort();
        QStringList out;
        // With an answered call to 2001 and a ringing one from 2002 the reply is "ok g1:120:2001
        // i2:30:2002".
        for (const QString& id : ids) out << QStringLiteral("%1:%2:%3").arg(id).arg(_calls[id].state).arg(_calls[id].remote);
        return out.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + out.join(QLatin1Char(' '));
    }
    if (verb == QLatin1String("colleagues")) {
        QStringList numbers = colleagues.keys();
        numbers.sort();
        QStringList out;
        for (const QString& n : numbers) out << n + QLatin1Char('=') + QLatin1String(behaviourName(colleagues[n].behaviour));
        return out.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + out.join(QLatin1Char(' '));
    }
    if (verb == QLatin1String("colleague")) {
        const QString number = words.value(0);
        const QString how = words.value(1);
        std::optional<Behaviour> behaviour;
        for (Behaviour b : {Behaviour::Answers, Behaviour::RingsOut, Behaviour::Busy, Behaviour::Echo})
            if (how == QLatin1String(behaviourName(b))) behaviour = b;
        if (number.isEmpty() || !behaviour)
            return QStringLiteral("error say colleague NUMBER answers|rings-out|busy|echo [NAME...]");
        // An unknown number gets a new entry here. Without a name in the line the old one stays,
        // so "colleague 2003 answers" is still Robin Lee. Calls already placed keep the behaviour
        // they started with.
        Colleague& c = colleagues[number];
        c.number = number;
        c.behaviour = *behaviour;
        if (words.size() > 2) c.name = words.mid(2).join(QLatin1Char(' '));
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("gateway")) {
        const QString what = words.value(0);
        if (words.size() > 1) return QStringLiteral("error say gateway [down|refuse|up|drop]");
        if (what == QLatin1String("down")) {
            stop();
        } else if (what == QLatin1String("refuse")) {
            // Set before the links are dropped, so that a softphone that reconnects at once is
            // already refused. A gateway that is down stays down.
            _refusing = true;
            dropLinks();
        } else if (what == QLatin1String("up")) {
            _refusing = false;
            QString error;
            if (!restart(&error)) return QStringLiteral("error ") + error;
        } else if (what == QLatin1String("drop")) {
            dropLinks();
        } else if (!what.isEmpty()) {
            return QStringLiteral("error say gateway [down|refuse|up|drop]");
        }
        // Every valid form ends here, and "gateway" alone only reports. Down is shown ahead of
        // refusing, and connects counts the refused attempts as well.
        return QStringLiteral("ok gateway port=%1 %2 softphones=%3 calls=%4 connects=%5")
            .arg(port())
            .arg(!listening() ? QStringLiteral("down") : _refusing ? QStringLiteral("refusing") : QStringLiteral("up"))
            .arg(connectedClients())
            .arg(_calls.size())
            .arg(_connectAttempts.size());
    }
    return QString();
}

} // namespace qsvsim
