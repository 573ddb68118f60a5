#pragma once

#include "qsv-sim/Company.h"
#include "qsv-sim/QsvServer.h"
#include "qsv-sim/RecordedRequest.h"
#include "qsv-sim/Reply.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>

namespace support {

using RecordedRequest = qsvsim::RecordedRequest;
using FakeReply = qsvsim::Reply;

// The local server simulator's HTTPS host, in-process, for tests: a real HTTPS server on a
// loopback address that stands for the QSV server. It records every request and answers from a
// script (one-shot replies per path, then standing replies per path), falling back to the
// simulator's company seeded from tests/support/data/fake-company.json, which keeps what the
// client changes. Two instances on 127.0.0.1 and 127.0.0.2 with the same port stand for Host and
// RemoteHost (each with a company of its own). The test starts it and stops it (the destructor
// stops it too).
class FakeQsvServer : public qsvsim::QsvServer {
    Q_OBJECT
public:
    enum class Certificate { Trusted, Untrusted };

    explicit FakeQsvServer(QString address = QStringLiteral("127.0.0.1"),
                           Certificate certificate = Certificate::Trusted, QObject* parent = nullptr);

    // Starts primary on a free port and secondary on the same port of its own address.
    static bool startPair(FakeQsvServer& primary, FakeQsvServer& secondary);

    // The test CA that signed the trusted certificate; tests hand it to HttpService.
    static QList<QSslCertificate> testAuthority();
    static QString certificateDir();

    // What the "clientsession" reply carries.
    using Session = qsvsim::SessionSettings;
    Session& session() { return _company.session(); }
    int sessionsCreated() const { return _company.sessionsCreated(); }
    qsvsim::Company& company() { return _company; }

    // Runs the event loop until done() holds or timeoutMs of real time have passed; true when done.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

    // The Base64 text of the small picture that the default profile-image reply carries.
    static QByteArray profileImageBase64();

    // The seed the tests' company starts from.
    static QJsonObject testSeed();

private:
    // Declared after the base that holds a reference to it: the base only keeps the reference
    // until a request comes, by which time the company is built.
    qsvsim::Company _company;
};

} // namespace support
