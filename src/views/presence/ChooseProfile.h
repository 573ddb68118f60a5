#pragma once

#include "platform/net/FaultEvent.h"
#include "views/BaseView.h"

#include <QPointer>

class PresenceProfile;
namespace platform {
class ArrayCollection;
class Button;
class List;
} // namespace platform

// The user's presence profiles, the one in force ticked. A pick applies the profile, asking first
// for a forward destination or a do-not-disturb message when the profile asks for one; the edit
// control of a row and the add button lead to the profile editor.
class ChooseProfile : public BaseView {
    Q_OBJECT
public:
    ChooseProfile();

    QVariant createReturnObject() override;

    platform::List* listProfiles() const { return _listProfiles; }
    platform::Button* btnBack() const { return _btnBack; }
    platform::Button* btnAdd() const { return _btnAdd; }
    int originalSelectedIndex() const { return _originalSelectedIndex; }

private:
    void onActivate();
    void bindUserProfiles();
    void profiles_result(const QString& reply);
    void listProfiles_changed(int oldIndex, int newIndex);
    void promptForward(PresenceProfile* chosen);
    void promptDnd(PresenceProfile* chosen, int previousIndex);
    void actionPresenceChange(PresenceProfile* chosen, const QString& forwardDestination, const QString& dndMessage);
    void apply_result(const QString& profileId);
    void apply_fault(const platform::net::FaultEvent& event);
    void itemEdit(const QVariant& profile);

    platform::List* _listProfiles;
    platform::Button* _btnBack;
    platform::Button* _btnAdd;
    QPointer<platform::ArrayCollection> _rows;
    int _originalSelectedIndex = 0;
};
