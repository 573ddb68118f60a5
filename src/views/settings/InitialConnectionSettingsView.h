#pragma once

#include "views/BaseView.h"

// The first-run connection screen, opened on the homepage tab while no server host is
// configured. It hides the tab bar.
class InitialConnectionSettingsView : public BaseView {
    Q_OBJECT
public:
    InitialConnectionSettingsView();

    // A certificate was trusted and a new session requested: show the homepage tab.
    Q_INVOKABLE void OnCertTrusted();
};
