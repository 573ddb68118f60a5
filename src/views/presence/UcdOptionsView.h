#pragma once

#include "views/presence/StatusOptionsView.h"

// Chooses whether calls from UCD queues are accepted or diverted.
class UcdOptionsView : public StatusOptionsView {
    Q_OBJECT
public:
    UcdOptionsView();

protected:
    StatusPresenceSetting* setting(PresenceProfile* profile) const override;
};
