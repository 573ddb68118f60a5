/*
 * Runs one company's data behind one or two server hosts and steers it through text commands.
 * start() brings up the hosts on a common port, then the registered listeners; stop() ends both
 * and also cleans up after a failed start. command() handles faults, outages and generated data
 * itself, hands events to raiseEvent() and offers what it does not know to the listeners. An event
 * first changes the company and then, colleague status apart, emits pushPosted, which
 * deliverPushesTo() connects to the client's endpoint. Scheduled events go through command() too.
 */
#include "Simulator.h"

#include "CallControl.h"
#include "Endpoints.h"
#include "Listener.h"
#include "PushDelivery.h"
#include "PushMessage.h"

#include <QJsonArray>
#include <QTimer>

namespace qsvsim {

namespace {

// Texts for a chat event that brings none. The index is taken modulo the array size, so a line can
// be added without touching raiseEvent.
const char* const kChatLines[] = {"Have you got a minute?", "The customer called back, can you ring them?",
                                  "Meeting moved to 3pm", "Thanks, that worked", "Are you in the office today?"};

} // namespace

// This first primary has no address and is not started; it gives primary(), port() and command()
// an object to work on until start() replaces it.
Simulator::Simulator(const QJsonObject& seed, QObject* parent)
    : QObject(parent), _company(seed), _primary(std::make_unique<QsvServer>(_company, QString())) {}

// Members are destroyed in reverse order of declaration, so the listeners go before the company.
// Clearing the call control here keeps the company from holding a pointer to a gateway that no
// longer exists.
Simulator::~Simulator() {
    stop();
    _company.setCallControl(nullptr);
}

bool Simulator::start(const Options& o, QString* error) {
    // Each failure leaves through here, so that a half-finished start, such as a listener failing
    // when both hosts are already up, is stopped again. The error pointer may be null.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        stop();
        return false;
    };
    // Replaces the server made by the constructor, now that the address is known. A reference
    // taken from primary() before this call must not be used afterwards.
    _primary = std::make_unique<QsvServer>(_company, o.address);
    if (!_primary->setIdentity(o.certificate, o.key)) return fail(QStringLiteral("cannot read the certificate %1 or key %2").arg(o.certificate, o.key));
    if (!o.remoteAddress.isEmpty()) {
        _remote = std::make_unique<QsvServer>(_company, o.remoteAddress);
        _remote->setIdentity(o.certificate, o.key);
    }
    // Both hosts on one port, as the client has one port setting for the two; with a free port
    // asked for, the remote address may hold the port the primary got, so try a few.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // With o.port 0 the primary may get, say, 40001. If the remote cannot have 40001 as well,
        // the primary is stopped and the next round asks for another free port.
        const quint16 port = _primary->start(o.port);
        if (port == 0) return fail(QStringLiteral("cannot listen on %1:%2").arg(o.address).arg(o.port));
        // The remote is asked for the port the primary really got, not for o.port, which may be 0.
        // Without a remote host the first port will do.
        if (!_remote || _remote->start(port) == port) {
            _port = port;
            break;
        }
        _primary->stop();
        // A fixed port would be asked for again unchanged, so only a free one is worth another
        // round.
        if (o.port != 0) return fail(QStringLiteral("cannot listen on %1:%2").arg(o.remoteAddress).arg(o.port));
    }
    if (_port == 0) return fail(QStringLiteral("no free port on both %1 and %2").arg(o.address, o.remoteAddress));
    for (auto& listener : _listeners) {
        QString why;
        if (!listener->start(o.address, &why)) return fail(listener->name() + QStringLiteral(": ") + why);
    }
    _started = true;
    return true;
}

// Also called by a failing start() and by the destructor, so a listener's stop() has to cope with
// a listener that was never started.
void Simulator::stop() {
    for (auto& listener : _listeners) listener->stop();
    if (_primary) _primary->stop();
    if (_remote) _remote->stop();
    _started = false;
}

void Simulator::addListener(std::unique_ptr<Listener> listener) {
    if (_started) {
        QString why;
        listener->start(_primary->address(), &why);
    }
    // A listener that controls calls (the media gateway) is what the company's call-control
    // requests reach, and it lets in only the softphones the company vouches for.
    if (auto* control = dynamic_cast<CallControl*>(listener.get())) {
        // The raw pointer stays good when the unique_ptr is moved into the list below, as the move
        // does not relocate the listener. The move has to come last, because listener is null
        // after it.
        _company.setCallControl(control);
        control->setRegistrar(&_company);
    }
    _listeners.push_back(std::move(listener));
}

void Simulator::deliverPushesTo(const QString& endpointPath) {
    // Deleting the old delivery also ends its connections, including the lambda below, which has
    // _push as its context. A second call therefore redirects the messages instead of delivering
    // them twice.
    delete _push;
    _push = new PushDelivery(endpointPath, this);
    connect(_push, &PushDelivery::delivered, this, &Simulator::pushAnswered);
    connect(this, &Simulator::pushPosted, _push, [this](const QString&, const QByteArray& message) { _push->deliver(message); });
}

// An empty list tells the caller that the name is unknown or that "remote" was asked for without a
// remote host. With no remote host, "both" means the primary alone.
QList<QsvServer*> Simulator::hostsNamed(const QString& which) {
    QList<QsvServer*> hosts;
    if (which == QLatin1String("primary") || which == QLatin1String("both")) hosts.append(_primary.get());
    if ((which == QLatin1String("remote") || which == QLatin1String("both")) && _remote) hosts.append(_remote.get());
    return hosts;
}

QString Simulator::usage() {
    return QStringLiteral(
        "commands, one a line:\n"
        "  status\n"
        "  down primary|remote|both         refuse connections, as a host that has gone away\n"
        "  up primary|remote|both           listen again on the same port\n"
        "  fault ENDPOINT|* [delay=MS] [status=N] [drop|reset|close] [host=primary|remote|both] [body=TEXT...]\n"
        "                                   ENDPOINT is a client operation, e.g. GetUser, SendChatMessage\n"
        "  clear ENDPOINT|*|all [host=...]   switch a fault off\n"
        "  event chat [COLLEAGUE-ID [TEXT...]] | missed [COLLEAGUE-ID] | voicemail | presence [PROFILE-ID [INFO...]]\n"
        "        status COLLEAGUE-ID STATUS PRESENCE-NAME...\n"
        "  history COUNT                    add COUNT older calls to the history (seen already)\n"
        "  directory large COUNT [ID [NAME...]]  a read-only directory of COUNT made-up entries\n"
        "  outofsync [N]                    the next N presence sync checks (1 unless said) answer false\n"
        "  applied                          the presence last applied, with its prompts' values\n"
        "  endpoints                        list the endpoint names\n");
}

QString Simulator::command(const QString& line) {
    // Empty parts are dropped, so a run of spaces inside a chat text or a fault body shrinks to
    // one. Only the verb is lowercased; endpoint names, ids and options have to be typed exactly.
    QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("error empty command");
    const QString verb = words.takeFirst().toLower();
    if (verb == QLatin1String("help")) {
        QString all = usage();
        for (const auto& listener : _listeners) all += listener->usage();
        return QStringLiteral("ok\n") + all;
    }
    if (verb == QLatin1String("endpoints")) return QStringLiteral("ok ") + Endpoints::names().join(QLatin1Char(' '));
    if (verb == QLatin1String("status")) {
        QString out = QStringLiteral("ok port=%1 primary=%2").arg(port()).arg(_primary->isDown() ? "down" : "up");
        if (_remote) out += QStringLiteral(" remote=%1").arg(_remote->isDown() ? "down" : "up");
        out += QStringLiteral(" sessions=%1 primary-requests=%2").arg(_company.sessionsCreated()).arg(_primary->requests().size());
        if (_remote) out += QStringLiteral(" remote-requests=%1").arg(_remote->requests().size());
        return out;
    }
    if (verb == QLatin1String("down") || verb == QLatin1String("up")) {
        const QList<QsvServer*> hosts = hostsNamed(words.value(0));
        if (hosts.isEmpty()) return QStringLiteral("error say primary, remote or both");
        // The named hosts are all switched before the first is checked, so after "up both" a
        // primary that cannot listen does not keep the remote from trying.
        for (QsvServer* h : hosts) h->setDown(verb == QLatin1String("down"));
        for (QsvServer* h : hosts)
            if (verb == QLatin1String("up") && !h->running()) return QStringLiteral("error %1 cannot listen again").arg(h->address());
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("fault") || verb == QLatin1String("clear")) {
        if (words.isEmpty()) return QStringLiteral("error name an endpoint");
        const QString endpoint = words.takeFirst();
        // "all" is special for clear only; after fault it is looked up like an endpoint name. "*"
        // skips that lookup and is handed to the host as it stands.
        const bool all = verb == QLatin1String("clear") && endpoint == QLatin1String("all");
        if (!all && endpoint != QLatin1String("*") && !Endpoints::names().contains(endpoint))
            return QStringLiteral("error unknown endpoint %1 (see \"endpoints\")").arg(endpoint);
        Fault fault;
        QString host = QStringLiteral("both");
        // clear reads the same options but uses only host=. A plain drop leaves dropKind at its
        // default, Abort.
        while (!words.isEmpty()) {
            const QString w = words.takeFirst();
            bool good = true;
            if (w == QLatin1String("drop")) fault.drop = true;
            else if (w == QLatin1String("reset")) fault.drop = true, fault.dropKind = Reply::Drop::Reset;
            else if (w == QLatin1String("close")) fault.drop = true, fault.dropKind = Reply::Drop::Close;
            else if (w.startsWith(QLatin1String("delay="))) fault.delayMs = w.mid(6).toInt(&good);
            else if (w.startsWith(QLatin1String("status="))) fault.status = w.mid(7).toInt(&good);
            else if (w.startsWith(QLatin1String("host="))) host = w.mid(5);
            else if (w.startsWith(QLatin1String("body="))) {
                // The body takes the rest of the line, so it has to be the last option: "body=Try
                // later host=remote" gives the text "Try later host=remote" and leaves the host at
                // both.
                fault.body = (QStringList{w.mid(5)} + words).join(QLatin1Char(' ')).toUtf8();
                words.clear();
            } else good = false;
            // Checked after each word, so the error names the word that caused it. A status of 0
            // passes, as do 100 to 599; 99 and 600 do not.
            if (!good || fault.delayMs < 0 || (fault.status != 0 && (fault.status < 100 || fault.status > 599)))
                return QStringLiteral("error cannot read %1").arg(w);
        }
        // No host has been touched up to here, so a line with a bad option or host name leaves the
        // present faults as they were.
        const QList<QsvServer*> hosts = hostsNamed(host);
        if (hosts.isEmpty()) return QStringLiteral("error host is primary, remote or both");
        for (QsvServer* h : hosts) {
            if (all) h->clearFaults();
            else if (verb == QLatin1String("clear")) h->clearFault(endpoint);
            else h->setFault(endpoint, fault);
        }
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("event")) return raiseEvent(words);
    if (verb == QLatin1String("history")) {
        bool good = false;
        const int count = words.value(0).toInt(&good);
        // A missing count reads as an empty string, which toInt refuses, so it gets the same error
        // as a bad one.
        if (!good || count < 1 || count > 1000000) return QStringLiteral("error say how many calls, 1 to 1000000");
        return QStringLiteral("ok history %1").arg(_company.addGeneratedHistory(count));
    }
    if (verb == QLatin1String("directory") && words.value(0) == QLatin1String("large")) {
        bool good = false;
        const int count = words.value(1).toInt(&good);
        if (!good || count < 0 || count > 1000000) return QStringLiteral("error directory large COUNT: 0 to 1000000");
        // "directory large 50 d7 Spare parts" gives the id d7 and the name "Spare parts";
        // "directory large 50" falls back to dir-large and Suppliers.
        const QString id = words.value(2, QStringLiteral("dir-large"));
        const QString name = words.size() > 3 ? words.mid(3).join(QLatin1Char(' ')) : QStringLiteral("Suppliers");
        _company.addGeneratedDirectory(id, name, count);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("outofsync")) {
        // good starts out true only when no number was given, since toInt is then not called to
        // set it. Thus "outofsync" means 1, "outofsync 3" means 3 and "outofsync x" is an error.
        bool good = words.isEmpty();
        const int times = words.isEmpty() ? 1 : words.first().toInt(&good);
        if (!good || times < 0) return QStringLiteral("error say how many sync checks answer false");
        _company.appliedPresence().answerOutOfSync(times);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("applied")) return _company.appliedPresence().describe();
    // Listeners are asked in the order they were added, and the first answer that is not null
    // wins. A listener must return a null QString for a verb it does not know; an empty but
    // non-null one would end the search.
    for (const auto& listener : _listeners) {
        const QString answer = listener->command(verb, words);
        if (!answer.isNull()) return answer;
    }
    return QStringLiteral("error unknown command %1 (see \"help\")").arg(verb);
}

QString Simulator::raiseEvent(const QStringList& words) {
    const QString kind = words.value(0);
    const QStringList ids = _company.colleagueIds();
    // The word at this position if there is one, otherwise the next colleague in turn: with three
    // colleagues the unnamed events go to 0, 1, 2 and 0 again. Chat and missed calls share the
    // counter. The result is empty when the company has no colleagues.
    auto someone = [&](int at) {
        if (words.size() > at) return words.at(at);
        if (ids.isEmpty()) return QString();
        return ids.at(_nextColleague++ % ids.size());
    };
    const PushMessage::Form form = PushMessage::formOf(_company.pushRegistration());
    if (kind == QLatin1String("chat")) {
        const QString who = someone(1);
        const QString text = words.size() > 2 ? words.mid(2).join(QLatin1Char(' '))
                                              : QString::fromUtf8(kChatLines[_nextColleague % std::size(kChatLines)]);
        // The company changes before the push goes out, so a client that asks at once on receiving
        // it meets the new state. The other events keep this order too.
        const QString chat = _company.colleagueSends(who, text);
        if (chat.isEmpty()) return QStringLiteral("error no colleague %1").arg(who);
        Q_EMIT pushPosted(QStringLiteral("Chat"), PushMessage::chat(form, chat, _company.colleagueName(who) + QStringLiteral(": ") + text));
        return QStringLiteral("ok chat %1").arg(chat);
    }
    if (kind == QLatin1String("missed")) {
        const QString who = someone(1);
        if (!_company.missedCallFrom(who)) return QStringLiteral("error no colleague %1").arg(who);
        Q_EMIT pushPosted(QStringLiteral("MissedCall"),
                          PushMessage::missedCall(form, QStringLiteral("Missed call from %1").arg(_company.colleagueName(who))));
        return QStringLiteral("ok missed %1").arg(_company.missedCallCount());
    }
    if (kind == QLatin1String("voicemail")) {
        const int count = _company.newVoicemail();
        Q_EMIT pushPosted(QStringLiteral("Voicemail"),
                          PushMessage::voicemail(form, count, QStringLiteral("You have %1 voicemail messages").arg(count)));
        return QStringLiteral("ok voicemail %1").arg(count);
    }
    if (kind == QLatin1String("presence")) {
        QString profile = words.value(1);
        if (profile.isEmpty()) {
            // The next profile after the one in force, as if the user changed it on the desk phone.
            const QJsonArray all = _company.userRecord().value(QStringLiteral("PresenceProfiles")).toArray();
            // The modulo wraps from the last profile to the first: with three profiles and the
            // third in force, i is 2 and (2 + 1) % 3 picks index 0. If the one in force is not in
            // the list, profile stays empty and the first is taken below.
            for (qsizetype i = 0; i < all.size(); ++i)
                if (all.at(i).toObject().value(QStringLiteral("Id")).toString() == _company.presenceId())
                    profile = all.at((i + 1) % all.size()).toObject().value(QStringLiteral("Id")).toString();
            if (profile.isEmpty() && !all.isEmpty()) profile = all.first().toObject().value(QStringLiteral("Id")).toString();
        }
        // The info text starts at the third word, so it can only be given together with a profile
        // id.
        const QString info = words.mid(2).join(QLatin1Char(' '));
        if (!_company.setOwnPresence(profile, info)) return QStringLiteral("error no presence profile %1").arg(profile);
        Q_EMIT pushPosted(QStringLiteral("PresenceChange"), PushMessage::presence(form, profile, info));
        return QStringLiteral("ok presence %1").arg(profile);
    }
    // This event posts no push; it changes the colleague's status in the company and nothing more.
    if (kind == QLatin1String("status")) {
        bool good = false;
        const int status = words.value(2).toInt(&good);
        if (!good || status < 0 || status > 4) return QStringLiteral("error status is 0 to 4");
        if (!_company.setColleagueStatus(words.value(1), status, words.mid(3).join(QLatin1Char(' '))))
            return QStringLiteral("error no colleague %1").arg(words.value(1));
        return QStringLiteral("ok");
    }
    return QStringLiteral("error unknown event %1").arg(kind);
}

bool Simulator::scheduleEvents(const QString& timeline, QString* error) {
    // The whole timeline is read before the first timer is set, so a bad item anywhere means that
    // nothing is scheduled.
    QList<QPair<int, QString>> plan;
    for (const QString& item : timeline.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Only the first colon splits: "2.5:chat 2001 Note: call me" runs "event chat 2001 Note:
        // call me" after 2500 ms. A comma ends the item, so an event's text cannot hold one.
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        bool good = false;
        const double seconds = colon > 0 ? item.left(colon).trimmed().toDouble(&good) : 0;
        const QString what = item.mid(colon + 1).trimmed();
        // good stays false for an item with no colon or nothing before it. The limit of one day
        // keeps the milliseconds, at most 86400000, within an int.
        if (!good || seconds < 0 || seconds > 86400 || what.isEmpty()) {
            if (error) *error = QStringLiteral("cannot read \"%1\" (want SECONDS:EVENT)").arg(item);
            return false;
        }
        plan.append({int(seconds * 1000), what});
    }
    // With this as the context object, pending timers do not fire once the simulator is destroyed.
    // Each lambda holds its own copy of the event text, since plan is gone by then.
    for (const auto& step : plan)
        QTimer::singleShot(step.first, this, [this, what = step.second] {
            command(QStringLiteral("event ") + what);
        });
    return true;
}

} // namespace qsvsim
