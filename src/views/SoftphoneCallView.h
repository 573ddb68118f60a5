#pragma once

#include "SipCall.h"
#include "platform/ui/ItemRendererOwner.h"
#include "views/BaseView.h"

#include <QList>
#include <QPointer>

class ContactIcon;
namespace platform {
class ArrayCollection;
class Button;
class DataGroup;
class Label;
class Timer;
} // namespace platform

// The softphone's in-call screen, the first screen of the call tab: the current call's picture,
// name and status (the call clock while it is up), the list of all calls when there are several,
// and the call controls, each acting on the call handler, the facade or the audio.
//
// It follows the softphone's "callStateChanged" and "connectionError" for as long as it is on
// the stage, also once it found no call or after the connection was lost, so it never keeps
// showing a call that has ended; it stops when it leaves the stage. The Back key never pops it.
class SoftphoneCallView : public BaseView, public platform::ItemRendererOwner {
    Q_OBJECT
    Q_PROPERTY(QString telephoneState READ telephoneState NOTIFY telephoneStateChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
public:
    static constexpr int CLOCK_PERIOD = 500;
    static constexpr int PRESS_GUARD_MILLISECONDS = 1000;
    static constexpr int SMALL_SCREEN_HEIGHT = 930;
    static constexpr int SMALL_ICON_SIZE = 180;
    static constexpr int ICON_SIZE = 240;
    static constexpr int CONTROL_ROW_HEIGHT = 200;

    SoftphoneCallView();
    ~SoftphoneCallView() override;

    bool backKeyHandledByView() override { return true; }

    // ---- predicates ----
    static bool IsInboundRingState(int state, int direction);
    static bool IsInControllableState(int state);
    static bool PrimaryControlsEnabled(int state);
    bool showAnswerCallButtons() const;
    bool SipIsConnected() const;

    QString telephoneState() const { return _telephoneState; }
    bool isMuted() const { return _isMuted; }
    bool isBeingRemoved() const { return _isBeingRemoved; }
    bool isListening() const { return _listening; }
    const QList<SipCallPtr>& callList() const { return _callList; }

    // ---- the handlers of the controls ----
    void btnAnswer_click();
    void btnReject_click();
    void btnEndCall_click();
    void btnHold_click();
    void btnRetrieve_click();
    void btnToggleMute_click();
    void btnToggleSpeaker_click();
    void btnTransfer_click();
    void btnCancelTransfer_click();
    void btnCompleteTransfer_click();
    void btnHandoff_click();
    void openDialpad();
    void goBack();
    void updateUI();

    // ---- the controls ----
    platform::Button* btnBack() const { return _btnBack; }
    platform::Button* btnAnswer() const { return _btnAnswer; }
    platform::Button* btnReject() const { return _btnReject; }
    platform::Button* btnEndCall() const { return _btnEndCall; }
    platform::Button* btnHold() const { return _btnHold; }
    platform::Button* btnRetrieve() const { return _btnRetrieve; }
    platform::Button* btnMute() const { return _btnMute; }
    platform::Button* btnSpeaker() const { return _btnSpeaker; }
    platform::Button* btnTransfer() const { return _btnTransfer; }
    platform::Button* btnCancelTransfer() const { return _btnCancelTransfer; }
    platform::Button* btnCompleteTransfer() const { return _btnCompleteTransfer; }
    platform::Button* btnHandoff() const { return _btnHandoff; }
    platform::Button* btnKeypad() const { return _btnKeypad; }
    ContactIcon* contactIcon() const { return _contactIcon; }
    platform::Label* lblName() const { return _lblName; }
    platform::Label* lblStatus() const { return _lblStatus; }
    platform::DataGroup* listCallSelection() const { return _listCallSelection; }

    // ItemRendererOwner: the rows of the call list.
    QString itemToLabel(const QVariant& item) const override;
    void updateRenderer(platform::ItemRenderer* renderer, int itemIndex, const QVariant& item) override;
    platform::UIComponent* ownerComponent() override { return this; }
    void itemRendererTapped(platform::ItemRenderer* renderer) override;

Q_SIGNALS:
    void telephoneStateChanged();
    void isMutedChanged();

private:
    void onAdded();
    void onCreationComplete();
    void onRemoved();
    void listen();
    void stopListening();
    void onSoftphoneConnectionError();
    void onClock();
    void setTelephoneState(const QString& state);
    void setIsMuted(bool muted);
    void showControls();
    void guarded(const char* name, const std::function<void()>& fn);

    QString _telephoneState = QStringLiteral("Ready");
    bool _isMuted = false;
    bool _isBeingRemoved = false;
    bool _retrieveEnabled = true;
    bool _holdEnabled = true;
    bool _listening = false;
    QList<SipCallPtr> _callList;
    QPointer<platform::Timer> _callTimer;
    QPointer<SipCall> _shownCall;

    platform::Button* _btnBack;
    ContactIcon* _contactIcon;
    platform::Label* _lblName;
    platform::Label* _lblStatus;
    platform::DataGroup* _listCallSelection;
    platform::ArrayCollection* _calls;
    QWidget* _controls;
    platform::Button* _btnMute;
    platform::Button* _btnSpeaker;
    platform::Button* _btnKeypad;
    platform::Button* _btnHold;
    platform::Button* _btnRetrieve;
    platform::Button* _btnTransfer;
    platform::Button* _btnCancelTransfer;
    platform::Button* _btnCompleteTransfer;
    platform::Button* _btnHandoff;
    QWidget* _answerRow;
    platform::Button* _btnAnswer;
    platform::Button* _btnReject;
    platform::Button* _btnEndCall;
};
