#pragma once

#include "views/BaseView.h"

#include <memory>

class ChangeTracker;
class ConfigItem;
class NotificationsViewData;
class UserPreferences;

namespace platform {
class Button;
}

// Which kinds of push notification the server sends to this phone: call routing, chat, missed
// calls and voicemail, the four low bits of the server-side preferences' NotificationSubscriptions.
// The screen reads its own copy of the record and sends it back whole on Save, every other member
// (the higher subscription bits and the members this client does not know among them) as read.
// It can save only once a record has been read: before that, and after an empty reply, Save sends
// nothing, so that a blank record never overwrites the user's preferences on the server.
class Notifications : public BaseView {
    Q_OBJECT
public:
    // The bits the four switches show; the others are kept as the server sent them.
    static constexpr int SHOWN_SUBSCRIPTIONS = 15;

    Notifications();
    ~Notifications() override;

    void Back();
    void Save();

    NotificationsViewData* viewData() const { return _viewData; }
    UserPreferences* profile() const { return _profile; }
    bool isLoaded() const { return _changeTracker != nullptr; }

    ConfigItem* cfgCallRouting() const { return _cfgCallRouting; }
    ConfigItem* cfgChat() const { return _cfgChat; }
    ConfigItem* cfgMissedCall() const { return _cfgMissedCall; }
    ConfigItem* cfgVoicemail() const { return _cfgVoicemail; }
    platform::Button* btnBack() const { return _btnBack; }
    platform::Button* btnSave() const { return _btnSave; }

private:
    void load();
    void onPreferences(const QString& reply);
    void showSwitches();

    NotificationsViewData* _viewData;
    UserPreferences* _profile;
    std::unique_ptr<ChangeTracker> _changeTracker;
    bool _profileHandedOver = false;
    ConfigItem* _cfgCallRouting;
    ConfigItem* _cfgChat;
    ConfigItem* _cfgMissedCall;
    ConfigItem* _cfgVoicemail;
    platform::Button* _btnBack;
    platform::Button* _btnSave;
};
