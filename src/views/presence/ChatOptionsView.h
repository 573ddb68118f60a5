#pragma once

#include "views/presence/StatusOptionsView.h"

// Chooses whether chat messages notify the user.
class ChatOptionsView : public StatusOptionsView {
    Q_OBJECT
public:
    ChatOptionsView();

protected:
    StatusPresenceSetting* setting(PresenceProfile* profile) const override;
};
