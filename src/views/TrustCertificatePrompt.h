#pragma once

#include "dto/CertificateException.h"
#include "views/CertificatePopUp.h"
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
class TrustCertificatePrompt : public CertificatePopUp {
    Q_OBJECT
public:
    explicit TrustCertificatePrompt(QWidget* parent = nullptr);
    ~TrustCertificatePrompt() override;

    // Opens over the screen shown; waits for one when none is (and, should none come, ends the
    // request as a refusal).
    void show(const CertificateException& certificate);

    // A distinguished name with each ",XX=" attribute on its own line.
    static QString formatName(const QString& name);

    // Plugs the prompts (this one on Android, CertificatePrompt on iOS) into WCF.
    static void install();

    ConfigItem* cfgSubject() const { return _cfgSubject; }
    ConfigItem* cfgIssuer() const { return _cfgIssuer; }
    ConfigItem* cfgThumprint() const { return _cfgThumprint; }
    platform::Button* lblConfirm() const { return _btnDefault; }
    platform::Button* lblCancel() const { return _btnCancel; }
    const CertificateException& certificate() const { return _certException; }

protected:
    int contentHeight(int innerWidth) const override;
    QRect placement(const QSize& size, const QSize& screen) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();
    void finished();
    int buttonsHeight() const;

    CertificateException _certException;
    QWidget* _rows;
    ConfigItem* _cfgSubject;
    ConfigItem* _cfgIssuer;
    ConfigItem* _cfgThumprint;
    // The rows' values in full, wrapped under each caption: a user compares them character by
    // character, so none may be cut short.
    QList<platform::Label*> _values;
    QList<platform::Label*> _captions;
    QWidget* _buttonRow;
    bool _finished = false;
    bool _trusted = false;
};
