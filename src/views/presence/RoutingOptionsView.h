#pragma once

#include "validators/TelephoneNumberValidator.h"
#include "views/presence/PresenceOptionView.h"

#include <QString>

class ConfigItem;

namespace platform {
class ArrayCollection;
class ButtonBar;
class Label;
class List;
}

// Where the profile sends calls: to chosen devices of the user, to voicemail, to another number
// (or one asked for each time the profile is applied), or to the primary extension alone. The
// mode is written into the profile whenever it changes and again when the screen is left.
//
// A profile routes calls to the primary extension alone when its routing setting is applied and
// rings no device list (State false), with forwarding off; a routing setting that is not applied
// leaves the routing as it is. The editor's summary reads it the same way.
class RoutingOptionsView : public PresenceOptionView {
    Q_OBJECT
public:
    enum Mode { Vux = 0, Voicemail = 1, Other = 2, Primary = 3 };
    // The view state of each mode, by index.
    static QString stateName(int mode);
    // The forward destination that stands for the user's voicemail.
    static inline const QString VOICEMAIL_MARKER = QStringLiteral("Voicemail");

    RoutingOptionsView();

    // The profile forwards its calls (forwarding applied, and on).
    static bool forwards(PresenceProfile* profile);
    // The destination is the user's voicemail: the marker, or the user's voicemail extension.
    static bool isVoicemail(const QString& destination);
    // The profile rings the primary extension alone.
    static bool routesToPrimary(PresenceProfile* profile);

    QString currentState() const { return stateName(_mode); }
    platform::ButtonBar* bbForwardType() const { return _bbForwardType; }
    platform::List* listVuxDevices() const { return _listVuxDevices; }
    platform::ArrayCollection* vuxItemList() const { return _vuxItemList; }
    ConfigItem* cfgCustomForward() const { return _cfgCustomForward; }
    ConfigItem* cfgCustomForwardPrompt() const { return _cfgCustomForwardPrompt; }
    platform::Label* customForwardError() const { return _customForwardError; }
    TelephoneNumberValidator& customForwardValidator() { return _customForwardValidator; }

    // Writes the mode shown into the profile. A number the check refuses is never written: the
    // profile then keeps what it held.
    void updateProfileSetting();

protected:
    void loadProfileSetting() override;
    void Back() override;
    void beforeReturn() override { updateProfileSetting(); }

private:
    void setMode(int mode);
    bool numberIsValid(bool mark);

    int _mode = Vux;
    platform::ButtonBar* _bbForwardType;
    platform::ArrayCollection* _buttons;
    platform::ArrayCollection* _vuxItemList;
    platform::List* _listVuxDevices;
    platform::Label* _lblVoicemail;
    QWidget* _voicemailBox;
    QWidget* _otherBox;
    ConfigItem* _cfgCustomForward;
    platform::Label* _customForwardError;
    ConfigItem* _cfgCustomForwardPrompt;
    platform::Label* _lblPrimary;
    QWidget* _primaryBox;
    TelephoneNumberValidator _customForwardValidator;
};
