/*
 * Plays the push service for a client on this machine: it hands out a lasting random token and
 * turns lines received on a local socket into NOTIFICATION events. Setup has to come first, since
 * it opens the endpoint and register is refused without it. Unregistering leaves the endpoint open
 * and the token stored, but later lines are answered with an error. The permission state is shared
 * by the whole process and gates neither registration nor delivery.
 */
#include "platform/ane/kit/HostPushNotifications.h"

#include "platform/logging/Log.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/EncryptedLocalStore.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace platform::ane::kit {

namespace {

const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.kit.push")); }

// A request copies afterRequest over current. After setAuthorisation("not_determined", "denied")
// the status reads "not_determined" until the first request and "denied" from then on.
struct Authorisation {
    QString current = QStringLiteral("authorised");
    QString afterRequest = QStringLiteral("authorised");
    int settingsOpened = 0;
};

// Built at first use and shared by every instance, so the static setters work before any instance
// exists.
Authorisation& authorisation() {
    static Authorisation a;
    return a;
}

} // namespace

HostPushNotifications::HostPushNotifications() : _owner(std::make_unique<QObject>()) {
    addFunction(QStringLiteral("isSupported"), [](const QVariantList& args) -> QVariant {
        const QString kind = args.value(0).toString();
        return kind == QLatin1String("FCM") || kind == QLatin1String("GCM");
    });
    addFunction(QStringLiteral("setup"), [this](const QVariantList&) -> QVariant {
        _setUp = true;
        listen();
        return QStringLiteral("OK");
    });
    addFunction(QStringLiteral("authorisationStatus"), [](const QVariantList&) -> QVariant { return authorisation().current; });
    addFunction(QStringLiteral("requestAuthorisation"), [this](const QVariantList&) -> QVariant {
        authorisation().current = authorisation().afterRequest;
        dispatchStatusEventAsync(QStringLiteral("AUTHORISATION_CHANGED"), authorisation().current);
        return true;
    });
    addFunction(QStringLiteral("canOpenDeviceSettings"), [](const QVariantList&) -> QVariant { return true; });
    addFunction(QStringLiteral("openDeviceSettings"), [](const QVariantList&) -> QVariant {
        ++authorisation().settingsOpened;
        return true;
    });
    addFunction(QStringLiteral("register"), [this](const QVariantList&) { return doRegister(); });
    addFunction(QStringLiteral("unregister"), [this](const QVariantList&) -> QVariant {
        _registered = false;
        dispatchStatusEventAsync(QStringLiteral("UNREGISTERED"), QString());
        return true;
    });
}

// The server is a child of _owner, which deletes it together with its connections, so it is closed
// here but not deleted.
HostPushNotifications::~HostPushNotifications() {
    if (_server) _server->close();
}

QString HostPushNotifications::endpointPath() { return QDir(Storage::privateDir()).filePath(QStringLiteral("push-endpoint")); }

void HostPushNotifications::setAuthorisation(const QString& initial, const QString& afterRequest) {
    authorisation().current = initial;
    authorisation().afterRequest = afterRequest;
}

int HostPushNotifications::settingsOpened() { return authorisation().settingsOpened; }

void HostPushNotifications::resetForTesting() { authorisation() = Authorisation{}; }

// Returns the stored token, or makes and stores a new one. When storing fails the result is empty
// rather than an unsaved token, which would change at the next run.
QString HostPushNotifications::token() {
    const QByteArray stored = EncryptedLocalStore::getItem(TOKEN_ITEM);
    if (!stored.isEmpty()) return QString::fromLatin1(stored);
    // 32 bytes are eight quint32 words and become 64 hex characters. The size must stay a multiple
    // of four, because the generator fills whole words up to the end pointer.
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data() + raw.size()));
    const QByteArray fresh = raw.toHex();
    if (!EncryptedLocalStore::setItem(TOKEN_ITEM, fresh)) return QString();
    return QString::fromLatin1(fresh);
}

// The return value only tells whether an attempt was made; the outcome comes as an event. Before
// setup it is false with no event, while a token failure returns true and sends
// REGISTRATION_FAILED.
QVariant HostPushNotifications::doRegister() {
    if (!_setUp) return false;
    dispatchStatusEventAsync(QStringLiteral("REGISTERING"), QString());
    const QString t = token();
    if (t.isEmpty()) {
        dispatchStatusEventAsync(QStringLiteral("REGISTRATION_FAILED"), QString());
        return true;
    }
    _registered = true;
    dispatchStatusEventAsync(QStringLiteral("REGISTERED"), t);
    return true;
}

void HostPushNotifications::listen() {
    // A repeated setup keeps the running server. A failed listen resets _server to null, so the
    // next setup tries again.
    if (_server) return;
    const QString path = endpointPath();
    // This must come before listen, which fails when the path already exists.
    QLocalServer::removeServer(path);  // a socket file left by an earlier run
    _server = new QLocalServer(_owner.get());
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(path)) {
        logger().error(QStringLiteral("HostPushNotifications: the push endpoint cannot listen: %1").arg(_server->errorString()));
        delete _server;
        _server = nullptr;
        return;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QObject::connect(_server, &QLocalServer::newConnection, _owner.get(), [this] {
        // Drains the queue, since several connections may be waiting by the time the signal is
        // handled. Each handler uses its socket as context and so goes away with it.
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { onReadable(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

// One readyRead may bring part of a line or several lines. The loop answers each complete line and
// leaves an unfinished one in the socket's buffer for the next signal.
void HostPushNotifications::onReadable(QLocalSocket* socket) {
    while (true) {
        // Peeks one byte past the limit so that a line of exactly 262144 bytes still shows its
        // newline, at index 262144. Without a newline, 262144 waiting bytes are left to grow and
        // 262145 are too long.
        const qsizetype newline = socket->peek(MAX_MESSAGE_BYTES + 1).indexOf('\n');
        if (newline < 0) {
            if (socket->bytesAvailable() > MAX_MESSAGE_BYTES) {
                socket->write("ERROR too-long\n");
                socket->flush();
                socket->disconnectFromServer();
            }
            return;
        }
        QByteArray line = socket->read(newline + 1);
        line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        // Blank lines get no reply, so a sender matching replies to lines must not count them.
        if (line.isEmpty()) continue;
        // A new decoder for each line keeps a decoding error from carrying over to the next. This
        // check precedes the registration check, so a malformed line gets "not-utf8" even while
        // unregistered.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(line);
        if (decoder.hasError()) {
            socket->write("ERROR not-utf8\n");
            continue;
        }
        if (!_registered) {
            socket->write("ERROR not-registered\n");
            continue;
        }
        dispatchStatusEventAsync(QStringLiteral("NOTIFICATION"), text);
        socket->write("OK\n");
    }
}

} // namespace platform::ane::kit
