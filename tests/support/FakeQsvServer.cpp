/*
 * Sets up the simulator's server for tests with a known company, a fixed profile picture and a
 * certificate from the source tree. It also has helpers to start two servers on one port and to
 * wait for a condition while events are handled. The seed and the picture are made on first use
 * and shared by every server in the process.
 */
#include "support/FakeQsvServer.h"

#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QTest>

namespace support {

QJsonObject FakeQsvServer::testSeed() {
    static const QJsonObject seed = [] {
        QString error;
        const auto loaded = qsvsim::Company::loadSeed(sourceDir() + QStringLiteral("/tests/support/data/fake-company.json"), &error);
        // Without its seed no test could mean anything, so a failed load ends the process with the
        // reason.
        if (!loaded) qFatal("FakeQsvServer: %s", qPrintable(error));
        return *loaded;
    }();
    return seed;
}

FakeQsvServer::FakeQsvServer(QString address, Certificate certificate, QObject* parent)
    : qsvsim::QsvServer(_company, std::move(address), parent), _company(testSeed()) {
    _company.setFixedPicture(profileImageBase64());
    _company.setForgiving(true);
    // The certificate and its key share one base name, so the choice made here always picks a
    // matching pair.
    const QString base = certificateDir() + (certificate == Certificate::Trusted ? QStringLiteral("/server")
                                                                                  : QStringLiteral("/untrusted"));
    setIdentity(base + QStringLiteral(".crt"), base + QStringLiteral(".key"));
}

QString FakeQsvServer::certificateDir() { return sourceDir() + QStringLiteral("/tests/support/certs"); }

QList<QSslCertificate> FakeQsvServer::testAuthority() {
    return QSslCertificate::fromPath(certificateDir() + QStringLiteral("/ca.crt"));
}

bool FakeQsvServer::startPair(FakeQsvServer& primary, FakeQsvServer& secondary) {
    // The port that is free for primary may be taken on the other address. Then primary is stopped
    // and both try again, up to 20 times; if primary itself gets no port, it gives up at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint16 port = primary.start();
        if (port == 0) return false;
        if (secondary.start(port) == port) return true;
        primary.stop();
    }
    return false;
}

bool FakeQsvServer::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the time limit, so one that already holds succeeds even with
    // a timeout of 0, and one that comes true in the last wait still counts.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}

QByteArray FakeQsvServer::profileImageBase64() {
    // The server's constructor hands out this same text, so a test can compare what a client
    // received with it byte for byte.
    static const QByteArray encoded = [] {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png.toBase64();
    }();
    return encoded;
}

} // namespace support
