#pragma once

#include "views/BaseView.h"

// The connection settings screen.
class ConnectionSettingsView : public BaseView {
    Q_OBJECT
public:
    ConnectionSettingsView();

    // A certificate was trusted and a new session requested: close this screen.
    Q_INVOKABLE void OnCertTrusted();
};
