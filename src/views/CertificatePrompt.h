#pragma once

#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"

#include <QPointer>

namespace platform {
class Button;
class Label;
class View;
} // namespace platform

// iOS: the server's certificate is not trusted and the device cannot be told to trust it from
// here, so the prompt offers the server's certificate page in the system's browser.
class CertificatePrompt : public platform::PopUp {
    Q_OBJECT
public:
    explicit CertificatePrompt(QWidget* parent = nullptr);

    void show(const QString& host);
    void close();

    // The page the download control opens for host.
    static QString downloadUrl(const QString& host);

    platform::Button* lblDownload() const { return _lblDownload; }
    platform::Button* lblCancel() const { return _lblCancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int measuredHeight(int width) const;
    void layOut();

    QString _host;
    QPointer<platform::View> activeView;
    platform::Label* _lblTitle;
    platform::Label* _lblMessage;
    platform::Button* _lblDownload;
    platform::Button* _lblCancel;
};
