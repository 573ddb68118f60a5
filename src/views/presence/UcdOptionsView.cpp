/*
 * Supplies the two-choice screen with its row texts, its title and the profile's UCD setting to
 * edit.
 */
#include "views/presence/UcdOptionsView.h"

#include "dto/presence/PresenceProfile.h"

UcdOptionsView::UcdOptionsView() : StatusOptionsView("Accept", "Divert") {
    setObjectName(QStringLiteral("UcdOptionsView"));
    setTitle(text("Presence_UcdAvailability"));
    enforceTitleCase = false;
}

StatusPresenceSetting* UcdOptionsView::setting(PresenceProfile* profile) const { return profile->UcdSetting(); }
