#pragma once

#include "views/BaseView.h"

#include <QList>
#include <QString>
#include <memory>

class ConfigItem;
class Validator;

namespace platform {
class Button;
class Label;
}

// The first-run connection screen: where a fresh installation (or one without a server host)
// is told which server to use and with which credentials to sign in. Opened on the homepage tab,
// with the tab bar and the not-connected strip hidden. Save stores a changed host in the
// preferences and the credentials in the encrypted store, starts the REST client over and asks
// for a session; the first session that follows shows the homepage tab (which takes this screen
// and the agreement pages off it), and the application reloads the user as it does for every
// session of the run. A failed session leaves the screen open
// with the client's own message, so the user may correct the entries and save again.
class InitialConnectionSettingsView : public BaseView {
    Q_OBJECT
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
public:
    InitialConnectionSettingsView();
    ~InitialConnectionSettingsView() override;

    QString host() const { return _host; }
    void setHost(const QString& host);
    QString username() const { return _username; }
    void setUsername(const QString& username);
    QString password() const { return _password; }
    void setPassword(const QString& password);

    // Validate, store, connect. Both save buttons call it.
    void Save();
    // The certificate trust prompt calls this by name once a certificate was trusted and a new
    // session requested: the homepage tab is shown. Never fails.
    Q_INVOKABLE void OnCertTrusted();
    // Opens the server's certificate page for the host as typed.
    void OpenCertificatePage();

    // True while a Save waits for its session.
    bool isAwaitingSession() const { return _awaitingSession; }

    ConfigItem* cfgHost() const { return _cfgHost; }
    ConfigItem* cfgUsername() const { return _cfgUsername; }
    ConfigItem* cfgPassword() const { return _cfgPassword; }
    ConfigItem* cfgCertificate() const { return _cfgCertificate; }
    platform::Button* btnSave() const { return _btnSave; }
    platform::Button* btnContentSave() const { return _btnContentSave; }
    // The message under a row that its validator found invalid (hidden while valid).
    platform::Label* errorLabelOf(const ConfigItem* row) const;

Q_SIGNALS:
    void hostChanged();
    void usernameChanged();
    void passwordChanged();

private:
    void onSessionCreated();
    void stopListening();
    void bindRow(ConfigItem* row, const char* property);
    Validator* makeValidator(const char* property, ConfigItem* row, Validator* validator = nullptr);

    QString _host;
    QString _username;
    QString _password;
    bool _awaitingSession = false;
    QObject* _sessionListenerOwner;

    ConfigItem* _cfgHost;
    ConfigItem* _cfgUsername;
    ConfigItem* _cfgPassword;
    ConfigItem* _cfgCertificate;
    platform::Button* _btnSave;
    platform::Button* _btnContentSave;
    std::unique_ptr<Validator> hostValidator;
    std::unique_ptr<Validator> usernameValidator;
    std::unique_ptr<Validator> passwordValidator;
    QList<QPair<ConfigItem*, platform::Label*>> _errorLabels;
};
