#pragma once

#include "views/BaseView.h"

#include <QList>
#include <QPointer>

class ConfigItem;
class ExtendedButton;
namespace platform {
class Button;
class Label;
class Timer;
} // namespace platform

// The dial pad, pushed on the call tab. The user types a number with its keys and calls it in
// their dialling mode (an empty number recalls the last one dialled), sends touch tones during a
// softphone call, and types the destination of a pending announced transfer. Its data is the
// number: a text given as data starts it, and the number is written back into the data when the
// screen is removed, so a dial pad made again shows what it had.
//
// The number is built only by the keys and the delete controls. The number line shows its end
// when it is longer than the line, so the last digit typed is always in view.
class DialpadView : public BaseView {
    Q_OBJECT
    Q_PROPERTY(QString CallModeLabel READ CallModeLabel NOTIFY CallModeLabelChanged)
public:
    static constexpr int CALL_REENABLE_MILLISECONDS = 3000;
    // The keys in keypad order: label, tooltip. The eleventh is the press-and-hold key.
    static const QList<QPair<QString, QString>>& keys();
    static constexpr int HOLD_KEY_INDEX = 10;

    DialpadView();

    QString number() const { return _number; }
    QString CallModeLabel() const { return _callModeLabel; }
    bool SipIsConnected() const;
    // The user is in a call: the call handler has a call and its current call is IN_CALL.
    static bool inCall();

    // The controls, for the screen's owner and tests.
    platform::Label* lblDial() const { return _lblDial; }
    platform::Label* lblInfo() const { return _lblInfo; }
    ConfigItem* callSettingsRow() const { return _callSettingsRow; }
    platform::Button* btnCall() const { return _btnCall; }
    platform::Button* btnTransfer() const { return _btnTransfer; }
    platform::Button* btnSoftphone() const { return _btnSoftphone; }
    platform::Button* btnBack() const { return _btnBack; }
    platform::Button* btnDelete() const { return _btnDelete; }
    ExtendedButton* btnDeleteHold() const { return _btnDeleteHold; }
    const QList<platform::Button*>& keypad() const { return _keypad; }

    // The handlers.
    void btnKeypad_clickHandler(const QString& label);
    void btnKeypad_pressAndHold(const QString& tooltip);
    void btnCancel_click();
    void btnCancel_hold();
    void btnCall_click();
    void btnTransfer_click();
    void btnBack_click();
    void btnSoftphoneError_click();
    void btnLoadCallSettings_click();
    void UpdateConnectionState();

Q_SIGNALS:
    void CallModeLabelChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCreationComplete();
    void onRemoving();
    void enter(const QString& text);
    void setNumber(const QString& number);
    void showNumber();
    void updateControls();

    QString _number;
    QString _callModeLabel;
    platform::Label* _lblDial;
    platform::Label* _lblInfo;
    ConfigItem* _callSettingsRow;
    platform::Button* _btnCall;
    platform::Button* _btnTransfer;
    platform::Button* _btnSoftphone;
    platform::Button* _btnBack;
    platform::Button* _btnDelete;
    ExtendedButton* _btnDeleteHold;
    platform::UIComponent* _softphoneSpace = nullptr;
    platform::UIComponent* _callSpace = nullptr;
    QList<platform::Button*> _keypad;
    QPointer<platform::Timer> _reenableTimer;
    bool _subscribed = false;
};
