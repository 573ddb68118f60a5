#pragma once

#include "Preferences.h"
#include "views/BaseView.h"

class ConfigItem;

namespace platform {
class Button;
}

// The developer screen, reached from the hub while developer mode is on: the server's port and
// time-out, the media gateway's host and port, call control over the gateway, the platform's call
// display, the trusted certificate thumbprints and the wipe of everything stored. It edits a copy
// of the preferences taken on every activation; Save commits it (the connection defaults when
// developer mode was switched off) and starts the server client and the softphone over.
class DeveloperSettingsView : public BaseView {
    Q_OBJECT
public:
    static constexpr int ALERT_MILLISECONDS = 5000;

    DeveloperSettingsView();

    void Save();
    // The native HTTPS proxy's trusted thumbprints, in an alert.
    void showCertificateExceptions();
    // Asks, then wipes every piece of stored user data and what the process holds of it.
    void clearStoredData();
    // The wipe itself, without asking.
    static void clearAllUserData();

    const Preferences& settings() const { return _settings; }
    bool callKitSettingReadonly() const { return _callKitSettingReadonly; }
    ConfigItem* row(const QString& name) const;
    platform::Button* btnSave() const { return _btnSave; }

private:
    void onActivated();
    void showSettings();
    ConfigItem* addRow(const char* name, int mode, const QString& caption);

    Preferences _settings;
    bool _callKitSettingReadonly = false;
    QWidget* _rows;
    platform::Button* _btnSave;
};
