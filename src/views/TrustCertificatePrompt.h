#pragma once

#include "dto/CertificateException.h"
#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"

#include <QPointer>

class ConfigItem;

namespace platform {
class Button;
class Label;
class View;
} // namespace platform

// Asks the user whether to trust a server certificate that the device does not trust, showing
// its subject, issuer and thumbprint (from the certificate the TLS layer refused). Confirm
// trusts the thumbprint, starts the REST client over and opens a new session; Cancel, the Back
// key or a tap outside close it without trusting. However it closes, WCF may open the next one.
class TrustCertificatePrompt : public platform::PopUp {
    Q_OBJECT
public:
    explicit TrustCertificatePrompt(QWidget* parent = nullptr);
    ~TrustCertificatePrompt() override;

    // Opens over the screen shown; waits for one when none is (and, should none come, ends the
    // request as a refusal).
    void show(const CertificateException& certificate);
    void close();

    // A distinguished name with each ",XX=" attribute on its own line.
    static QString formatName(const QString& name);

    // Plugs the prompts (this one on Android, CertificatePrompt on iOS) into WCF.
    static void install();

    ConfigItem* cfgSubject() const { return _cfgSubject; }
    ConfigItem* cfgIssuer() const { return _cfgIssuer; }
    ConfigItem* cfgThumprint() const { return _cfgThumprint; }
    platform::Button* lblConfirm() const { return _lblConfirm; }
    platform::Button* lblCancel() const { return _lblCancel; }
    const CertificateException& certificate() const { return _certException; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();
    void layOut();
    int measuredHeight(int width) const;
    void finished();

    CertificateException _certException;
    QPointer<platform::View> activeView;
    platform::Label* _lblTitle;
    platform::Label* _lblMessage;
    QWidget* _rows;
    ConfigItem* _cfgSubject;
    ConfigItem* _cfgIssuer;
    ConfigItem* _cfgThumprint;
    // The rows' values in full, wrapped under each caption: a user compares them character by
    // character, so none may be cut short.
    QList<platform::Label*> _values;
    QList<platform::Label*> _captions;
    QWidget* _buttonRow;
    platform::Button* _lblConfirm;
    platform::Button* _lblCancel;
    bool _finished = false;
};
