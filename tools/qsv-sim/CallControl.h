#pragma once

#include <QString>
#include <QVariantList>

namespace qsvsim {

class SoftphoneRegistrar;

// The server's call-control service as its REST endpoints reach it: the media gateway runs each
// command for the softphone that registered with the caller's session, as it runs the same
// command arriving over that softphone's own link.
class CallControl {
public:
    virtual ~CallControl() = default;
    // Runs one gateway command ("Call", "HangUp", "Hold"...) with its arguments for the softphone
    // registered under sessionId; false, with nothing done, when no such softphone is connected.
    virtual bool runForSession(const QString& sessionId, const QString& name, const QVariantList& args) = 0;
    // The server that vouches for the softphones that register (not owned; null: none is let in).
    virtual void setRegistrar(const SoftphoneRegistrar* registrar) = 0;
};

} // namespace qsvsim
