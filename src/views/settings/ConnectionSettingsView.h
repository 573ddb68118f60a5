#pragma once

#include "platform/ui/View.h"

// The connection settings screen.
class ConnectionSettingsView : public platform::View {
    Q_OBJECT
public:
    ConnectionSettingsView();

    // A certificate was trusted and a new session requested: close this screen.
    Q_INVOKABLE void OnCertTrusted();
};
