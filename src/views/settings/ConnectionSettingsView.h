#pragma once

#include "Preferences.h"
#include "util/ChangeTracker.h"
#include "views/BaseView.h"

#include <QStringList>
#include <memory>

class ConfigItem;
class FieldErrorNote;
class HostValidator;

namespace platform {
class Button;
}

// The connection settings: the primary and the remote host, the user name and the password.
// Taken once, when the screen is made, from a copy of the preferences and the stored credentials.
// Save stores them, drops what belonged to the previous user or server when the user name or the
// primary host changed, resets the softphone and asks for a new session; Back offers the discard
// prompt when something was changed. On Android a row removes every trusted certificate.
class ConnectionSettingsView : public BaseView {
    Q_OBJECT
public:
    static constexpr int ALERT_MILLISECONDS = 5000;

    ConnectionSettingsView();
    ~ConnectionSettingsView() override;

    void Back();
    void Save();
    // A certificate was trusted and a new session requested: close this screen.
    Q_INVOKABLE void OnCertTrusted();
    void OpenCertificatePage();
    // Asks, then has the HTTPS proxy forget every trusted certificate.
    void RemoveCertificates();

    bool hasChanges() const;
    const Preferences& settings() const { return _settings; }
    ConfigItem* row(const QString& name) const;
    FieldErrorNote* errorNoteOf(const ConfigItem* row) const;
    platform::Button* btnSave() const { return _btnSave; }
    QWidget* grpAndroid() const { return _grpAndroid; }

private:
    QStringList texts() const;
    ConfigItem* addRow(QWidget* into, const char* name, int mode, const char* captionKey);
    bool validateHosts();

    Preferences _settings;
    QString host;
    QString remoteHost;
    QString username;
    QString password;
    std::unique_ptr<ChangeTracker> changeTracker;
    QStringList _textSnapshot;

    QWidget* _rows;
    QWidget* _grpAndroid;
    platform::Button* _btnSave;
    std::unique_ptr<HostValidator> _hostValidator;
    std::unique_ptr<HostValidator> _remoteHostValidator;
};
