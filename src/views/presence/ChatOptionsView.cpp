/*
 * Ties the inherited status screen to a profile's chat setting, passing on the two text keys for
 * its choices.
 */
#include "views/presence/ChatOptionsView.h"

#include "dto/presence/PresenceProfile.h"

ChatOptionsView::ChatOptionsView() : StatusOptionsView("Notify", "DoNotNotify") {
    setObjectName(QStringLiteral("ChatOptionsView"));
    setTitle(text("Presence_ChatNotification"));
    enforceTitleCase = true;
}

StatusPresenceSetting* ChatOptionsView::setting(PresenceProfile* profile) const { return profile->ChatSetting(); }
