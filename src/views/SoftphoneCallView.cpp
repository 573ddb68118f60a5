/*
 * Shows the softphone's current call and passes the user's presses on to the call handler, the
 * audio or the softphone. Most presses do not redraw anything themselves: the softphone's
 * dispatcher reports a changed call state, updateUI reads the calls anew, and showControls derives
 * labels, buttons and selection from them. Listening and a clock begin when the view is added to
 * the stage and end when it is removed. The clock writes the call's duration into the call itself,
 * whose change signal then refreshes the label and the row. Nearly all handlers run inside
 * guarded, which logs what they throw.
 */
#include "views/SoftphoneCallView.h"

#include "IAudio.h"
#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "Main.h"
#include "SIPCallHandler.h"
#include "components/ContactIcon.h"
#include "components/Icons.h"
#include "events/CallDirection.h"
#include "events/SipCallEvent.h"
#include "events/TransferStates.h"
#include "logging/LogHelper.h"
#include "mediaGateway/CallState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "util/ReturnView.h"
#include "util/TimeSpan.h"
#include "views/SipCallItemRenderer.h"

#include <exception>

using platform::DesignMetrics;

namespace {
QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}
// Looked up at each use and not stored, so a softphone that appears or goes is noticed. Null
// without a softphone; callers must test it.
ISIPCallHandler* callHandler() {
    ISoftphone* softphone = ISoftphone::Instance();
    return softphone ? softphone->SIPHandler() : nullptr;
}
IAudio* audio() {
    ISoftphone* softphone = ISoftphone::Instance();
    return softphone ? softphone->AudioHandler() : nullptr;
}
// One name for adding and removing, so that stopListening takes away just what listen added.
const QString kCallStateChanged = QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED);
const QString kConnectionError = QString::fromLatin1(SIPCallHandler::CONNECTION_ERROR);

// A platform component is also taken out of the layout, so that it leaves no gap. A plain QWidget,
// such as _controls, only has its visibility changed.
void showIn(QWidget* w, bool shown) {
    w->setVisible(shown);
    if (auto* c = qobject_cast<platform::UIComponent*>(w)) c->setIncludeInLayout(shown);
}
} // namespace

// An outgoing call that rings at the far end is not meant: it gets the end button, not answer and
// reject.
bool SoftphoneCallView::IsInboundRingState(int state, int direction) {
    return (state == CallState::RINGING || state == CallState::RINGING_WITH_EARLY_MEDIA) && direction == CallDirection::Inbound;
}

// The states in which the call is established, whether talking or held by either side. Hold,
// transfer and handoff depend on it.
bool SoftphoneCallView::IsInControllableState(int state) {
    return state == CallState::ANSWERED || state == CallState::LOCAL_HELD || state == CallState::REMOTE_HELD ||
           state == CallState::INACTIVE_HELD || state == CallState::IN_CALL;
}

// Wider than the controllable states by set-up and ringing. While an outgoing call is in SETUP,
// speaker and keypad can already be used, but hold and transfer cannot.
bool SoftphoneCallView::PrimaryControlsEnabled(int state) {
    return IsInControllableState(state) || state == CallState::SETUP || state == CallState::RINGING ||
           state == CallState::RINGING_WITH_EARLY_MEDIA;
}

bool SoftphoneCallView::showAnswerCallButtons() const {
    ISIPCallHandler* handler = callHandler();
    const SipCallPtr current = handler ? handler->CurrentCall() : nullptr;
    return current && IsInboundRingState(current->State(), current->Direction());
}

bool SoftphoneCallView::SipIsConnected() const {
    ISIPCallHandler* handler = callHandler();
    return handler && handler->isConnected();
}

// Builds the column from top to bottom: icon with name and status, call list, spacer, two rows of
// controls, and the bottom row. No call is read here; that waits for the stage listeners added at
// the end.
SoftphoneCallView::SoftphoneCallView()
    : _btnBack(new platform::Button),
      _contactIcon(new ContactIcon),
      _lblName(new platform::Label),
      _lblStatus(new platform::Label),
      _listCallSelection(new platform::DataGroup),
      _calls(new platform::ArrayCollection(this)),
      _controls(new QWidget),
      _btnMute(new platform::Button),
      _btnSpeaker(new platform::Button),
      _btnKeypad(new platform::Button),
      _btnHold(new platform::Button),
      _btnRetrieve(new platform::Button),
      _btnTransfer(new platform::Button),
      _btnCancelTransfer(new platform::Button),
      _btnCompleteTransfer(new platform::Button),
      _btnHandoff(new platform::Button),
      _answerRow(new QWidget),
      _btnAnswer(new platform::Button),
      _btnReject(new platform::Button),
      _btnEndCall(new platform::Button) {
    setObjectName(QStringLiteral("SoftphoneCallView"));
    setTitle(resource("SoftphoneCall"));
    setActionBarVisible(true);
    setTabBarVisible(false);
    showCallBanner = false;

    _btnBack->setObjectName(QStringLiteral("btnBack"));
    _btnBack->setStyleName(QStringLiteral("actionBarButton"));
    _btnBack->setLabel(QStringLiteral("\u2039 ") + resource("Back"));
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { goBack(); }, this);
    setNavigationContent({_btnBack});

    platform::VerticalLayout* column = contentLayout();
    auto* head = new QWidget;
    auto* headColumn = new platform::VerticalLayout(head);
    headColumn->setPaddings(DesignMetrics::px(40), DesignMetrics::px(40), DesignMetrics::px(40), DesignMetrics::px(16));
    headColumn->setGap(DesignMetrics::px(14));
    headColumn->setCrossAlign(platform::BoxLayout::Align::Center);
    _contactIcon->setObjectName(QStringLiteral("contactIcon"));
    _contactIcon->setFixedSize(DesignMetrics::px(ICON_SIZE), DesignMetrics::px(ICON_SIZE));
    headColumn->addWidget(_contactIcon);
    _lblName->setObjectName(QStringLiteral("lblName"));
    _lblName->setStyleName(QStringLiteral("callName"));
    _lblName->setPercentWidth(100);
    headColumn->addWidget(_lblName);
    _lblStatus->setObjectName(QStringLiteral("lblStatus"));
    _lblStatus->setStyleName(QStringLiteral("callStatus"));
    _lblStatus->setPercentWidth(100);
    headColumn->addWidget(_lblStatus);
    column->addWidget(head);

    _listCallSelection->setObjectName(QStringLiteral("listCallSelection"));
    _listCallSelection->setItemRenderer([] { return new SipCallItemRenderer; });
    // As the list's owner, this view supplies the label, the selection and the tap handling of the
    // rows through the three methods at the end.
    _listCallSelection->setRendererOwner(this);
    // showControls works out the list's height from the same constant, so the two must stay equal.
    _listCallSelection->setRowHeight(DesignMetrics::px(SipCallItemRenderer::ROW_HEIGHT));
    _listCallSelection->setDataProvider(_calls);
    _listCallSelection->setPercentWidth(100);
    column->addWidget(_listCallSelection);

    // Takes up the spare height and so keeps the controls at the bottom, whether the call list is
    // shown or not.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(spacer);

    // Sets up one round control. The handler is a pointer to a member function, copied into the
    // click listener, so the lambda can serve all nine buttons.
    const auto control = [this](platform::Button* b, const char* name, const QString& icon, const char* label, void (SoftphoneCallView::*handler)()) {
        b->setObjectName(QString::fromLatin1(name));
        b->setStyleName(QStringLiteral("callControl"));
        b->setIconSource(icon);
        b->setLabel(resource(label));
        b->setPercentWidth(100);
        b->addEventListener(platform::MouseEvent::CLICK, [this, handler](platform::Event&) { (this->*handler)(); }, this);
    };
    control(_btnMute, "btnMute", Icons::Mute_64, "SoftphoneCall_Mute", &SoftphoneCallView::btnToggleMute_click);
    control(_btnSpeaker, "btnSpeaker", Icons::Speaker_64, "SoftphoneCall_Speaker", &SoftphoneCallView::btnToggleSpeaker_click);
    control(_btnKeypad, "btnKeypad", Icons::Dialpad_64, "SoftphoneCall_Keypad", &SoftphoneCallView::openDialpad);
    control(_btnHold, "btnHold", Icons::Consult_64, "SoftphoneCall_Hold", &SoftphoneCallView::btnHold_click);
    control(_btnRetrieve, "btnRetrieve", Icons::Consult_64, "SoftphoneCall_Retrieve", &SoftphoneCallView::btnRetrieve_click);
    control(_btnTransfer, "btnTransfer", Icons::Transfer_64, "SoftphoneCall_Transfer", &SoftphoneCallView::btnTransfer_click);
    control(_btnCancelTransfer, "btnCancelTransfer", Icons::Transfer_64_Blue, "SoftphoneCall_CancelTransfer", &SoftphoneCallView::btnCancelTransfer_click);
    control(_btnCompleteTransfer, "btnCompleteTransfer", Icons::Transfer_64, "SoftphoneCall_CompleteTransfer", &SoftphoneCallView::btnCompleteTransfer_click);
    control(_btnHandoff, "btnHandoff", Icons::Handoff_64, "SoftphoneCall_Handoff", &SoftphoneCallView::btnHandoff_click);

    auto* grid = new platform::VerticalLayout(_controls);
    grid->setPaddings(DesignMetrics::px(40), 0, DesignMetrics::px(40), DesignMetrics::px(10));
    grid->setGap(DesignMetrics::px(10));
    grid->setCrossAlign(platform::BoxLayout::Align::Justify);
    const auto controlRow = [grid](std::initializer_list<platform::Button*> buttons) {
        auto* w = new QWidget;
        auto* row = new platform::HorizontalLayout(w);
        row->setGap(DesignMetrics::px(16));
        for (platform::Button* b : buttons) row->addWidget(b);
        // Room for the circle and a label of two lines.
        w->setFixedHeight(DesignMetrics::px(CONTROL_ROW_HEIGHT));
        grid->addWidget(w);
    };
    controlRow({_btnMute, _btnSpeaker, _btnKeypad});
    // Of these six, showControls shows three at a time: hold or retrieve, and either transfer with
    // handoff or cancel with complete. The row is thus as full as the one above.
    controlRow({_btnHold, _btnRetrieve, _btnTransfer, _btnCancelTransfer, _btnCompleteTransfer, _btnHandoff});
    column->addWidget(_controls);

    // The counterpart of control for the bottom row: no icon, but a style of its own and a fixed
    // height.
    const auto wide = [this](platform::Button* b, const char* name, const char* style, const char* label, void (SoftphoneCallView::*handler)()) {
        b->setObjectName(QString::fromLatin1(name));
        b->setStyleName(QString::fromLatin1(style));
        b->setLabel(resource(label));
        b->setPercentWidth(100);
        b->setFixedHeight(DesignMetrics::px(96));
        b->addEventListener(platform::MouseEvent::CLICK, [this, handler](platform::Event&) { (this->*handler)(); }, this);
    };
    wide(_btnReject, "btnReject", "endButton", "SoftphoneCall_Reject", &SoftphoneCallView::btnReject_click);
    wide(_btnAnswer, "btnAnswer", "answerButton", "SoftphoneCall_Answer", &SoftphoneCallView::btnAnswer_click);
    wide(_btnEndCall, "btnEndCall", "endButton", "SoftphoneCall_End", &SoftphoneCallView::btnEndCall_click);
    auto* bottomRow = new platform::HorizontalLayout(_answerRow);
    bottomRow->setPaddings(DesignMetrics::px(60), DesignMetrics::px(10), DesignMetrics::px(60), DesignMetrics::px(50));
    bottomRow->setGap(DesignMetrics::px(40));
    bottomRow->addWidget(_btnReject);
    bottomRow->addWidget(_btnAnswer);
    bottomRow->addWidget(_btnEndCall);
    // The 96 of a button plus the paddings of 10 above and 50 below; change them together.
    _answerRow->setFixedHeight(DesignMetrics::px(156));
    column->addWidget(_answerRow);

    addEventListener(UIComponent::ADDED_TO_STAGE, [this](platform::Event&) { onAdded(); }, this);
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) { onCreationComplete(); }, this);
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [this](platform::Event&) { onRemoved(); }, this);
}

// The listeners hold this view's pointer, so they must be gone before it is. After onRemoved or
// goBack this does nothing.
SoftphoneCallView::~SoftphoneCallView() { stopListening(); }

// Runs fn at once and logs a std::exception under the given name, so that it does not reach the
// event code that called the handler. Anything thrown that is not a std::exception passes through.
void SoftphoneCallView::guarded(const char* name, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SoftphoneCallView.{0}: exception {1}"), QString::fromLatin1(name), e.what());
    }
}

void SoftphoneCallView::onAdded() {
    guarded("onAdded", [this] {
        if (Main::exists()) Main::Instance().callScreenLoaded = true;
        listen();
        // Made once and restarted on later visits; a new one each time would leave the old ones
        // behind as children of the view. With a repeat count of 0 it runs until onRemoved stops
        // it.
        if (!_callTimer) {
            _callTimer = new platform::Timer(CLOCK_PERIOD, 0, this);
            connect(_callTimer, &platform::Timer::timer, this, &SoftphoneCallView::onClock);
        }
        _callTimer->start();
        // Back on the stage: show how the calls stand now.
        if (initialized()) updateUI();
    });
}

void SoftphoneCallView::onCreationComplete() {
    guarded("onCreationComplete", [this] {
        // Both sides are device pixels: the limit is converted, and so is the smaller icon size.
        if (Main::exists() && Main::Instance().activeView() && Main::Instance().activeView()->height() <= DesignMetrics::px(SMALL_SCREEN_HEIGHT))
            _contactIcon->setFixedSize(DesignMetrics::px(SMALL_ICON_SIZE), DesignMetrics::px(SMALL_ICON_SIZE));
        // The mute state is read only with a working microphone. updateUI then goes over the
        // button again through showControls.
        IAudio* a = audio();
        if (a && !a->MicEnabled()) _btnMute->setEnabled(false);
        else if (a) setIsMuted(a->IsMuted());
        updateUI();
    });
}

// Undoes onAdded. The call itself goes on; only this screen stops following it.
void SoftphoneCallView::onRemoved() {
    guarded("onRemoved", [this] {
        if (_callTimer) _callTimer->stop();
        stopListening();
        if (Main::exists()) Main::Instance().callScreenLoaded = false;
    });
}

// The flag keeps a second call from adding the listeners twice, which would run updateUI twice for
// each event. Without a softphone it stays false, so the next onAdded tries again.
void SoftphoneCallView::listen() {
    ISoftphone* softphone = ISoftphone::Instance();
    if (_listening || !softphone) return;
    platform::EventDispatcher& d = softphone->SoftphoneEventDispatcher();
    d.addEventListener(kCallStateChanged, [this](platform::Event&) { updateUI(); }, this);
    d.addEventListener(kConnectionError, [this](platform::Event&) { onSoftphoneConnectionError(); }, this);
    _listening = true;
}

void SoftphoneCallView::stopListening() {
    if (!_listening) return;
    // Cleared even if the softphone is gone, so that listen can attach to a new one later.
    _listening = false;
    if (ISoftphone* softphone = ISoftphone::Instance()) {
        platform::EventDispatcher& d = softphone->SoftphoneEventDispatcher();
        // The listeners are lambdas and cannot be named, so they are removed by the owner they
        // were added with.
        d.removeEventListeners(kCallStateChanged, this);
        d.removeEventListeners(kConnectionError, this);
    }
}

void SoftphoneCallView::onSoftphoneConnectionError() {
    guarded("onSoftphoneConnectionError", [this] {
        if (ISoftphone* softphone = ISoftphone::Instance()) softphone->showAlertMessage(resource("Softphone_ConnectionLost"), 5000);
        // The handler has dropped its calls by now: show that rather than the calls that were.
        updateUI();
    });
}

// Brings the whole screen in line with the handler: telephone state, call list, mute flag, then
// the controls. It keeps no memory of what changed, so it can be called at any time and
// repeatedly.
void SoftphoneCallView::updateUI() {
    guarded("updateUI", [this] {
        // "Ready" stands when there is no call; otherwise the current call's own state takes its
        // place below.
        setTelephoneState(QStringLiteral("Ready"));
        ISIPCallHandler* handler = callHandler();
        const SipCallPtr current = handler ? handler->CurrentCall() : nullptr;
        if (!handler || !handler->HasCall() || !current) {
            // Stays on display until left, still listening: a new call shows here.
            _isBeingRemoved = true;
            _callList.clear();
            _calls->setSource({});
            showControls();
            return;
        }
        _isBeingRemoved = false;
        setTelephoneState(current->PhoneState());
        // The rows carry raw pointers, taken from the entries held here. The order is the order of
        // the rows too, which the selection by index relies on.
        _callList = handler->CallList();
        QVariantList rows;
        for (const SipCallPtr& c : _callList) rows << QVariant::fromValue(c.get());
        _calls->setSource(rows);
        // Done before showControls, which picks the mute icon by this flag.
        if (IAudio* a = audio(); a && a->MicEnabled()) setIsMuted(a->IsMuted());
        showControls();
    });
}

// Derives each label and button from the handler's present state. btnToggleSpeaker_click calls it
// directly, the other path is updateUI.
void SoftphoneCallView::showControls() {
    ISIPCallHandler* handler = callHandler();
    const SipCallPtr current = handler && handler->HasCall() ? handler->CurrentCall() : nullptr;
    // The connections move only when another call becomes current. Connecting on each refresh
    // would pile them up, and one change would then run the same lambda many times.
    if (_shownCall != current.get()) {
        if (_shownCall) disconnect(_shownCall, nullptr, this, nullptr);
        _shownCall = current.get();
        if (_shownCall) {
            // Lets a change of the text reach its label without a full refresh; the clock's
            // durations come this way.
            connect(_shownCall, &SipCall::StatusTextChanged, this, [this] { _lblStatus->setText(_shownCall->StatusText()); });
            connect(_shownCall, &SipCall::DisplayNameChanged, this, [this] { _lblName->setText(_shownCall->DisplayName()); });
            connect(_shownCall, &SipCall::ContactChanged, this, [this] { _contactIcon->setContact(_shownCall->Contact()); });
        }
    }
    _lblName->setText(current ? current->DisplayName() : QString());
    _lblStatus->setText(current ? current->StatusText() : resource("SoftphoneCall_NoCall"));
    _contactIcon->setContact(current ? current->Contact() : nullptr);

    // CREATED stands in for "no call": it is in none of the groups tested below, so the buttons
    // stay disabled.
    const int state = current ? current->State() : CallState::CREATED;
    const bool ringing = showAnswerCallButtons();
    const bool transfer = handler && handler->TransferState() != TransferStates::None;
    const bool controllable = current && IsInControllableState(state);
    const bool primary = current && PrimaryControlsEnabled(state);
    // Only a hold from this side can be retrieved here; a call held by the other side still shows
    // the hold button. As the state is CREATED without a call, held also implies that current is
    // set, which the retrieve line relies on.
    const bool held = state == CallState::LOCAL_HELD;

    showIn(_listCallSelection, _callList.size() > 1);
    // Converted first and multiplied afterwards, so the height is a whole number of rows as the
    // list draws them. Three calls take three rows of 80 design pixels.
    _listCallSelection->setFixedHeight(DesignMetrics::px(SipCallItemRenderer::ROW_HEIGHT) * int(_callList.size()));
    // Stays -1 if no call has the current id, and then no row is marked.
    int selected = -1;
    for (int i = 0; i < _callList.size(); ++i)
        if (_callList.at(i)->CallID() == (handler ? handler->CurrentCallId() : QString())) {
            selected = i;
            break;
        }
    // Reaches only the rows that have a renderer now; the others are marked by updateRenderer when
    // they get one.
    for (platform::ItemRenderer* r : _listCallSelection->renderersInView()) r->setSelected(r->itemIndex() == selected);

    showIn(_controls, current && !ringing);
    IAudio* a = audio();
    _btnMute->setEnabled(primary && a && a->MicEnabled());
    _btnMute->setIconSource(_isMuted ? Icons::Mute_64_Blue : Icons::Mute_64);
    _btnSpeaker->setEnabled(primary);
    _btnSpeaker->setIconSource(a && a->UseSpeaker() ? Icons::Speaker_64_Blue : Icons::Speaker_64);
    _btnKeypad->setEnabled(primary);
    showIn(_btnHold, !held);
    // current is not tested again because controllable is false without one. A hold already under
    // way blocks a second one.
    _btnHold->setEnabled(controllable && current->CanHoldOrTransfer() && !current->HoldInProgress());
    showIn(_btnRetrieve, held);
    _btnRetrieve->setEnabled(held && !current->RetrieveInProgress());
    showIn(_btnTransfer, !transfer);
    _btnTransfer->setEnabled(controllable && current->CanHoldOrTransfer());
    showIn(_btnCancelTransfer, transfer);
    showIn(_btnCompleteTransfer, transfer);
    // A transfer can be completed only once there is a second call to join. transfer is false
    // without a handler, so the handler may be used here.
    _btnCompleteTransfer->setEnabled(transfer && handler->HasMultipleCalls());
    showIn(_btnHandoff, !transfer);
    _btnHandoff->setEnabled(controllable);

    // An incoming call that rings shows answer and reject alone. An outgoing one shows the
    // controls and the end button. Without a call the whole bottom row is hidden.
    showIn(_btnAnswer, ringing);
    showIn(_btnReject, ringing);
    showIn(_btnEndCall, current && !ringing);
    showIn(_answerRow, current != nullptr);
}

// Works the duration out from the answer time at each tick instead of counting, so a late tick
// causes no drift: answered at 10:00:00, the tick at 10:01:05 gives 65 seconds. Outside IN_CALL
// the text is left alone, so a held call keeps its own status.
void SoftphoneCallView::onClock() {
    guarded("onClock", [] {
        ISIPCallHandler* handler = callHandler();
        const SipCallPtr current = handler ? handler->CurrentCall() : nullptr;
        if (!current || current->State() != CallState::IN_CALL || !current->CallAnswered().isValid()) return;
        current->setStatusText(TimeSpan::GetDateDifference(platform::Clock::now(), current->CallAnswered()).toString());
    });
}

// Emits on a real change only, since updateUI calls it on each refresh.
void SoftphoneCallView::setTelephoneState(const QString& state) {
    if (state == _telephoneState) return;
    _telephoneState = state;
    emit telephoneStateChanged();
}

// Changes only the flag and the button's icon. The microphone is switched by btnToggleMute_click
// through the handler.
void SoftphoneCallView::setIsMuted(bool muted) {
    if (muted == _isMuted) return;
    _isMuted = muted;
    _btnMute->setIconSource(muted ? Icons::Mute_64_Blue : Icons::Mute_64);
    emit isMutedChanged();
}

// ---- the controls ----

void SoftphoneCallView::btnAnswer_click() {
    // The id is read at the moment of the press, so the action goes to the call that is current
    // then. The other call buttons do the same.
    guarded("btnAnswer_click", [] { if (ISIPCallHandler* h = callHandler()) h->answer(h->CurrentCallId()); });
}

void SoftphoneCallView::btnReject_click() {
    guarded("btnReject_click", [] { if (ISIPCallHandler* h = callHandler()) h->reject(h->CurrentCallId()); });
}

void SoftphoneCallView::btnEndCall_click() {
    guarded("btnEndCall_click", [] { if (ISIPCallHandler* h = callHandler()) h->endCall(h->CurrentCallId()); });
}

// Further presses are ignored until PRESS_GUARD_MILLISECONDS have passed. The timer is started
// before hold is called, so the button works again even if hold throws.
void SoftphoneCallView::btnHold_click() {
    guarded("btnHold_click", [this] {
        if (!_holdEnabled) return;
        _holdEnabled = false;
        platform::Timer::singleShot(PRESS_GUARD_MILLISECONDS, this, [this] { _holdEnabled = true; });
        if (ISIPCallHandler* h = callHandler()) h->hold(h->CurrentCallId());
    });
}

// Has a flag of its own, so a retrieve right after a hold is not swallowed by the hold's guard.
void SoftphoneCallView::btnRetrieve_click() {
    guarded("btnRetrieve_click", [this] {
        if (!_retrieveEnabled) return;
        _retrieveEnabled = false;
        platform::Timer::singleShot(PRESS_GUARD_MILLISECONDS, this, [this] { _retrieveEnabled = true; });
        if (ISIPCallHandler* h = callHandler()) h->retrieve(h->CurrentCallId());
    });
}

void SoftphoneCallView::btnToggleMute_click() {
    guarded("btnToggleMute_click", [this] {
        // The flag turns first and its new value is sent: from unmuted, the handler gets
        // mute(true). The next updateUI reads the real state back from the audio.
        setIsMuted(!_isMuted);
        if (ISIPCallHandler* h = callHandler()) h->mute(_isMuted);
    });
}

void SoftphoneCallView::btnToggleSpeaker_click() {
    guarded("btnToggleSpeaker_click", [this] {
        IAudio* a = audio();
        if (!a) return;
        // With an audio device connected there is more than speaker on or off to choose from, so a
        // selector opens instead.
        if (a->isDeviceConnected())
            a->openAudioSelector();
        else
            a->toggleSpeakerMode();
        // The indicator tells what the microphone now does.
        setIsMuted(a->MicEnabled() && a->IsMuted());
        // Needed for the speaker icon, which is chosen there; setIsMuted changes the mute icon
        // only.
        showControls();
    });
}

void SoftphoneCallView::btnTransfer_click() {
    guarded("btnTransfer_click", [] {
        ISIPCallHandler* h = callHandler();
        if (!h) return;
        // The button is hidden during a transfer, but one may have begun since the last refresh.
        // The press then cancels it instead of starting another.
        if (h->TransferState() != TransferStates::None)
            h->cancelTransfer();
        else if (ISoftphone* softphone = ISoftphone::Instance())
            softphone->startAnnouncedTransfer(h->CurrentCallId());
    });
}

void SoftphoneCallView::btnCancelTransfer_click() {
    guarded("btnCancelTransfer_click", [] { if (ISIPCallHandler* h = callHandler()) h->cancelTransfer(); });
}

void SoftphoneCallView::btnCompleteTransfer_click() {
    guarded("btnCompleteTransfer_click", [] { if (ISIPCallHandler* h = callHandler()) h->completeTransfer(); });
}

// Does not use guarded, because the exception's text must also reach the user and guarded only
// logs it.
void SoftphoneCallView::btnHandoff_click() {
    try {
        if (ISIPCallHandler* h = callHandler()) h->handoff();
    } catch (const std::exception& e) {
        // No desk phone to hand the call to: the handler's text says so.
        LogHelper::error(QStringLiteral("SoftphoneCallView.btnHandoff_click: exception {0}"), e.what());
        if (ISoftphone* softphone = ISoftphone::Instance()) softphone->showAlertMessage(QString::fromStdString(e.what()), 5000);
    }
}

// The dialer is given this screen's name as a ReturnView, together with the call tab.
void SoftphoneCallView::openDialpad() {
    guarded("openDialpad", [this] {
        if (Main::exists())
            Main::Instance().showDialerView(QVariant::fromValue(ReturnView(QStringLiteral("SoftphoneCallView"))), Main::Instance().tabSoftphoneCall());
    });
}

void SoftphoneCallView::goBack() {
    guarded("goBack", [this] {
        // Stops first, so that call events during the switch no longer refresh a screen that is
        // being left. The next onAdded listens again.
        stopListening();
        if (Main::exists()) Main::Instance().showHomepageTab();
    });
}

// ---- the call list ----

QString SoftphoneCallView::itemToLabel(const QVariant& item) const {
    // An item that holds no SipCall comes out as null and gets an empty label.
    SipCall* c = item.value<SipCall*>();
    return c ? c->DisplayName() : QString();
}

// Marks a row by the same test as showControls. The index is checked because updateUI replaces
// _callList before it replaces the rows, so the two can differ for a moment.
void SoftphoneCallView::updateRenderer(platform::ItemRenderer* renderer, int itemIndex, const QVariant&) {
    ISIPCallHandler* h = callHandler();
    renderer->setSelected(h && itemIndex >= 0 && itemIndex < _callList.size() && _callList.at(itemIndex)->CallID() == h->CurrentCallId());
}

// Makes the tapped call the current one. Nothing is redrawn here: the new selection shows at the
// next updateUI.
void SoftphoneCallView::itemRendererTapped(platform::ItemRenderer* renderer) {
    guarded("itemRendererTapped", [renderer] {
        auto* row = qobject_cast<SipCallItemRenderer*>(renderer);
        ISIPCallHandler* h = callHandler();
        // The row may have outlived its call, in which case call() is null.
        if (!row || !row->call() || !h) return;
        // The current call stays as it is.
        if (row->call()->CallID() != h->CurrentCallId()) h->switchToCall(row->call()->CallID());
    });
}
