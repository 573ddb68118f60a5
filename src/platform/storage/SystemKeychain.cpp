#include "platform/storage/SystemKeychain.h"

#include "platform/logging/Log.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("EncryptedLocalStore")); }

struct Outcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Starts the job and runs it to its end or to the deadline. The bound is on the wall clock, not
// on platform::Clock: a keychain service that never answers lives outside the client's time.
// The job deletes itself once it ends, so its results are taken inside the finished handler;
// a job abandoned at the deadline still ends (and goes) whenever its service gives up.
Outcome runJob(QKeychain::Job* job, int timeoutMs) {
    Outcome out;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
        out.finished = true;
        out.error = j->error();
        out.errorString = j->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j)) out.data = read->binaryData();
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!out.finished) {
        deadline.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return out;
}

} // namespace

SystemKeychain::SystemKeychain(QString service, int timeoutMs) : _service(std::move(service)), _timeoutMs(timeoutMs) {}

Keychain::Answer SystemKeychain::read(const QString& name, QByteArray* data) {
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(name);
    const Outcome out = runJob(job, _timeoutMs);
    if (!out.finished) {
        log().info(QStringLiteral("EncryptedLocalStore: the keychain did not answer within %1 ms").arg(_timeoutMs));
        return Answer::NoService;
    }
    switch (out.error) {
        case QKeychain::NoError:
            if (data) *data = out.data;
            return Answer::Found;
        case QKeychain::EntryNotFound:
            return Answer::NotFound;
        default:
            log().info(QStringLiteral("EncryptedLocalStore: the keychain refused the read: %1").arg(out.errorString));
            return Answer::NoService;
    }
}

bool SystemKeychain::write(const QString& name, const QByteArray& data) {
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(name);
    job->setBinaryData(data);
    const Outcome out = runJob(job, _timeoutMs);
    if (!out.finished) {
        log().info(QStringLiteral("EncryptedLocalStore: the keychain did not answer within %1 ms").arg(_timeoutMs));
        return false;
    }
    if (out.error != QKeychain::NoError) {
        log().info(QStringLiteral("EncryptedLocalStore: the keychain refused the write: %1").arg(out.errorString));
        return false;
    }
    return true;
}

} // namespace platform
