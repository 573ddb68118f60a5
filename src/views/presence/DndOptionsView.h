#pragma once

#include "views/presence/PresenceOptionView.h"

#include <functional>

namespace platform {
class ArrayCollection;
class List;
}

// Chooses the profile's do-not-disturb message: one of the server's messages, to be asked for
// each time the profile is applied, or do-not-disturb off. A choice closes the screen at once.
class DndOptionsView : public PresenceOptionView {
    Q_OBJECT
public:
    DndOptionsView();

    // Asks the server for its do-not-disturb messages; a reply with a body replaces the list of
    // ServerSettings and then runs onLoaded, a fault says so in an alert.
    static void RequestDndMessages(std::function<void()> onLoaded);

    platform::List* listDnd() const { return _listDnd; }
    platform::ArrayCollection* dndMessageList() const { return _dndMessageList; }
    // The chosen message number: 0 ask each time, -1 off.
    int messageID() const { return _messageID; }

protected:
    void loadProfileSetting() override;

private:
    void buildList();
    void choose(int index);

    platform::ArrayCollection* _dndMessageList;
    platform::List* _listDnd;
    int _messageID = -1;
};
