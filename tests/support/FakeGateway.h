#pragma once

#include "qsv-sim/SoftphoneRegistrar.h"
#include "qsv-sim/gateway/MediaGateway.h"

#include <QString>

namespace support {

// The simulator's media gateway on a free loopback port, started by the test and stopped with it.
// No server stands behind it, so whatever session and extension a softphone names are let in;
// the simulator's own gateway asks its company instead.
class FakeGateway : public qsvsim::MediaGateway {
public:
    FakeGateway() : qsvsim::MediaGateway(0) {
        setRegistrar(&_anyPeer);
        QString error;
        started = start(QStringLiteral("127.0.0.1"), &error);
    }
    // The client's SipPort setting for this gateway: "PORT/SIPGateway".
    QString sipPort() const { return QStringLiteral("%1/%2").arg(port()).arg(QLatin1String(APPLICATION)); }

    bool started = false;

private:
    struct AnyPeer : qsvsim::SoftphoneRegistrar {
        bool mayRegister(const QString&, const QString&) const override { return true; }
    } _anyPeer;
};

} // namespace support
