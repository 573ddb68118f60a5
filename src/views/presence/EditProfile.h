#pragma once

#include "viewModels/PresenceProfileViewData.h"
#include "views/BaseView.h"

#include <QString>

class ConfigItem;
class PresenceProfile;

namespace platform {
class Button;
class ViewClass;
}

// Creates, changes and deletes one of the user's presence profiles: its name and personal
// message, and a summary row for each of its four aspects, each opening the option screen that
// edits it. The profile and its snapshot live in the screen's model, which the screen hands to
// its navigator as its data whenever it is covered, so the option screens' edits survive the
// screen being made again.
//
// Until an existing profile's own reply has arrived the screen holds only its id and name; the
// rows, Save and Delete then do nothing, so that a bare profile never replaces what the server
// holds.
class EditProfile : public BaseView {
    Q_OBJECT
public:
    // A routing summary longer than this shows "several destinations" instead.
    static constexpr int MAX_ROUTING_TEXT = 40;

    EditProfile();
    ~EditProfile() override;

    // Sends the profile; on the reply brings the user's profiles up to date and closes.
    void Save();
    // Closes, first offering to save when the profile changed.
    void Back();

    // A new profile of the signed-in user, each aspect set and in the order the server lists them.
    static PresenceProfile* BuildNewProfile();
    // The name of a do-not-disturb message number ("Unknown" while no list holds it).
    static QString DndMessageName(int number);

    PresenceProfileViewData* viewData() const { return _viewData.data(); }

    ConfigItem* cfgName() const { return _cfgName; }
    ConfigItem* cfgAdditionalInfo() const { return _cfgAdditionalInfo; }
    ConfigItem* cfgDnd() const { return _cfgDnd; }
    ConfigItem* cfgRouting() const { return _cfgRouting; }
    ConfigItem* cfgUcd() const { return _cfgUcd; }
    ConfigItem* cfgChat() const { return _cfgChat; }
    ConfigItem* btnDelete() const { return _btnDelete; }
    platform::Button* btnSave() const { return _btnSave; }
    platform::Button* btnBack() const { return _btnBack; }

private:
    void arrive();
    void adopt(const PresenceProfileViewData::Pointer& viewData);
    void requestProfile();
    void requestDndMessages();
    void showProfile();
    void UpdateLabels();
    void UpdateRoutingLabel();
    void openOptions(const platform::ViewClass& screen);
    void confirmDelete();
    void deleteProfile();

    PresenceProfileViewData::Pointer _viewData;
    ConfigItem* _cfgName;
    ConfigItem* _cfgAdditionalInfo;
    ConfigItem* _cfgDnd;
    ConfigItem* _cfgRouting;
    ConfigItem* _cfgUcd;
    ConfigItem* _cfgChat;
    ConfigItem* _btnDelete;
    QWidget* _deleteBox;
    platform::Button* _btnSave;
    platform::Button* _btnBack;
};
