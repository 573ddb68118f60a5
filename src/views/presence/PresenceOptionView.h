#pragma once

#include "views/BaseView.h"

#include <QPointer>

class PresenceProfile;

namespace platform {
class ArrayCollection;
class Button;
class List;
}

// The base of the screens that edit one aspect of the presence profile the editor hands them as
// their data. They change that very profile and hand it back as their return object, so that
// the editor finds the change when it comes back. The tab bar is hidden while they are shown.
class PresenceOptionView : public BaseView {
    Q_OBJECT
public:
    PresenceOptionView();

    // The profile that came as the screen's data; null when the data was no profile.
    PresenceProfile* profileObject() const { return _profileObject.data(); }
    platform::Button* btnBack() const { return _btnBack; }

    QVariant createReturnObject() override;

protected:
    // On every activation, with the profile read from the data.
    virtual void loadProfileSetting() = 0;
    // The back button; the default leaves without changing the profile.
    virtual void Back();
    // Runs before the profile is handed back; the default changes nothing.
    virtual void beforeReturn() {}

    static QString text(const char* key);
    // A list of plain pick rows over rows, each showing its labelField.
    static platform::List* makeList(const char* name, const char* labelField, platform::ArrayCollection* rows);

private:
    void readData();

    QPointer<PresenceProfile> _profileObject;
    platform::Button* _btnBack;
};
