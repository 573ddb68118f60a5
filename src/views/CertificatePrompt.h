#pragma once

#include "views/CertificatePopUp.h"
#include "platform/ui/Stage.h"

// iOS: the server's certificate is not trusted and the device cannot be told to trust it from
// here, so the prompt offers the server's certificate page in the system's browser.
class CertificatePrompt : public CertificatePopUp {
    Q_OBJECT
public:
    explicit CertificatePrompt(QWidget* parent = nullptr);

    void show(const QString& host);

    // The page the download control opens for host.
    static QString downloadUrl(const QString& host);

    platform::Button* lblDownload() const { return _btnDefault; }
    platform::Button* lblCancel() const { return _btnCancel; }

protected:
    int contentHeight(int innerWidth) const override;
    QRect placement(const QSize& size, const QSize& screen) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> parts() const;

    QString _host;
};
