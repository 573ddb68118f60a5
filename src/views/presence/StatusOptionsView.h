#pragma once

#include "views/presence/PresenceOptionView.h"

class StatusPresenceSetting;

namespace platform {
class ArrayCollection;
class List;
}

// A two-choice screen over one on/off setting of the profile (Available): the first row turns
// it on, the second off, and either closes the screen at once. Back leaves the setting as it was.
class StatusOptionsView : public PresenceOptionView {
    Q_OBJECT
public:
    // The rows' texts by resource key: the row that turns the setting on, and the one that turns
    // it off.
    StatusOptionsView(const char* availableKey, const char* unavailableKey);

    platform::List* listUcd() const { return _list; }
    platform::ArrayCollection* itemList() const { return _itemList; }
    // The chosen value: 1 on, 0 off, -1 none.
    int selectionID() const { return _selectionID; }

protected:
    // The setting this screen edits, of the profile.
    virtual StatusPresenceSetting* setting(PresenceProfile* profile) const = 0;
    void loadProfileSetting() override;

private:
    void choose(int index);

    const char* _availableKey;
    const char* _unavailableKey;
    platform::ArrayCollection* _itemList;
    platform::List* _list;
    int _selectionID = 1;
};
