/*
 * Draws a phone keypad and keeps the typed number in one string that its buttons append to,
 * shorten, dial or use as a transfer destination. The constructor builds the widgets and wires
 * their listeners; once the view is created it subscribes to call state changes, and each such
 * change clears the number and decides afresh which of the call, transfer and softphone error
 * controls show. A key press always extends the number, and during an established call it also
 * goes out as a tone. When the view is removed, the number is stored as its navigation data, which
 * the next creation reads back after the first refresh.
 */
#include "views/DialpadView.h"

#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "Main.h"
#include "Preferences.h"
#include "Telephony.h"
#include "User.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "components/ExtendedButton.h"
#include "components/Icons.h"
#include "dto/ContactNumber.h"
#include "events/SipCallEvent.h"
#include "events/TransferStates.h"
#include "logging/LogHelper.h"
#include "mediaGateway/CallState.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/ViewNavigatorEvent.h"
#include "views/NotificationViewNavigator.h"
#include "views/settings/CallSettings.h"
#include "views/settings/SoftphoneSettingsView.h"

#include <QEvent>
#include <QFontMetrics>
#include <exception>

using platform::DesignMetrics;

namespace {
// Looks the key up in the "resources" bundle; params are handed along for texts that take values,
// such as the name of the other party in Dialpad_TonesTo.
QString resource(const char* key, const QStringList& params = {}) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key), params);
}
// Fetched anew at each use and never stored, so a softphone that comes or goes is noticed. Null
// when there is no softphone or it has no handler, so callers must check it.
ISIPCallHandler* callHandler() {
    ISoftphone* softphone = ISoftphone::Instance();
    return softphone ? softphone->SIPHandler() : nullptr;
}
// True for every transfer state except None, which is wider than the single state in which
// btnTransfer_click acts.
bool transferPending() {
    ISIPCallHandler* handler = callHandler();
    return handler && handler->TransferState() != TransferStates::None;
}
// Adding and removing the listener both use this one constant, so the two event names cannot drift
// apart.
const QString kCallStateChanged = QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED);
} // namespace

// Pairs of key label and tooltip, in reading order. The order matters: the constructor starts a
// new row at every third entry and picks the key that can be held by its index, HOLD_KEY_INDEX.
// That key's tooltip is also the text entered when it is held, so moving or rewording entries
// changes behaviour as well as looks.
const QList<QPair<QString, QString>>& DialpadView::keys() {
    static const QList<QPair<QString, QString>> k{
        {QStringLiteral("1"), QString()},          {QStringLiteral("2"), QStringLiteral("abc")},
        {QStringLiteral("3"), QStringLiteral("def")}, {QStringLiteral("4"), QStringLiteral("ghi")},
        {QStringLiteral("5"), QStringLiteral("jkl")}, {QStringLiteral("6"), QStringLiteral("mno")},
        {QStringLiteral("7"), QStringLiteral("pqrs")}, {QStringLiteral("8"), QStringLiteral("tuv")},
        {QStringLiteral("9"), QStringLiteral("wxyz")}, {QStringLiteral("*"), QString()},
        {QStringLiteral("0"), QStringLiteral("+")},   {QStringLiteral("#"), QString()}};
    return k;
}

// Having a call is not enough: the current call must also be in the state IN_CALL, so one in
// another state gives false and its key presses send no tones. True also implies that
// callHandler() was not null, which enter and updateControls rely on.
bool DialpadView::inCall() {
    ISIPCallHandler* handler = callHandler();
    if (!handler || !handler->HasCall()) return false;
    const SipCallPtr current = handler->CurrentCall();
    return current && current->State() == CallState::IN_CALL;
}

// Also false when there is no softphone or no handler, so "not connected" covers "not there".
bool DialpadView::SipIsConnected() const {
    ISIPCallHandler* handler = callHandler();
    return handler && handler->isConnected();
}

DialpadView::DialpadView()
    : _lblDial(new platform::Label),
      _lblInfo(new platform::Label),
      _callSettingsRow(new ConfigItem),
      _btnCall(new platform::Button),
      _btnTransfer(new platform::Button),
      _btnSoftphone(new platform::Button),
      _btnBack(new platform::Button),
      _btnDelete(new platform::Button(QStringLiteral("\u232B"))),
      _btnDeleteHold(new ExtendedButton) {
    setObjectName(QStringLiteral("DialpadView"));
    setTitle(resource("Dialpad"));
    setTabBarVisible(false);

    _btnBack->setObjectName(QStringLiteral("btnBack"));
    _btnBack->setStyleName(QStringLiteral("actionBarButton"));
    _btnBack->setLabel(QStringLiteral("\u2039 ") + resource("Back"));
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnBack_click(); }, this);
    setNavigationContent({_btnBack});

    _callSettingsRow->setObjectName(QStringLiteral("callSettingsRow"));
    _callSettingsRow->setStyleName(QStringLiteral("itemRow"));
    _callSettingsRow->setMode(ConfigItemMode::Label);
    _callSettingsRow->setLabel(resource("Settings_MakeCallsFrom"));
    _callSettingsRow->setPercentWidth(100);
    _callSettingsRow->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnLoadCallSettings_click(); }, this);
    contentLayout()->addWidget(_callSettingsRow);

    // The number line: the number centred, the plain delete at its right.
    auto* numberArea = new QWidget;
    auto* numberRow = new platform::HorizontalLayout(numberArea);
    // The left padding balances what stands to the right of the number: gap 10 + delete button 80
    // + right padding 20 = 110. Change any of these and the left padding must follow, or the
    // number is no longer centred.
    numberRow->setPaddings(DesignMetrics::px(110), DesignMetrics::px(24), DesignMetrics::px(20), 0);
    numberRow->setGap(DesignMetrics::px(10));
    numberRow->setCrossAlign(platform::BoxLayout::Align::Center);
    _lblDial->setObjectName(QStringLiteral("lblDial"));
    _lblDial->setStyleName(QStringLiteral("dialNumber"));
    _lblDial->setPercentWidth(100);
    // The text is cut to the label's width, which changes with the layout, so eventFilter watches
    // this label and fits the number again on each resize.
    _lblDial->installEventFilter(this);
    numberRow->addWidget(_lblDial);
    _btnDelete->setObjectName(QStringLiteral("btnDelete"));
    _btnDelete->setStyleName(QStringLiteral("dialDelete"));
    _btnDelete->setFixedSize(DesignMetrics::px(80), DesignMetrics::px(80));
    _btnDelete->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnCancel_click(); }, this);
    numberRow->addWidget(_btnDelete);
    numberArea->setFixedHeight(DesignMetrics::px(124));
    contentLayout()->addWidget(numberArea);

    _lblInfo->setObjectName(QStringLiteral("lblInfo"));
    _lblInfo->setStyleName(QStringLiteral("dialInfo"));
    _lblInfo->setPercentWidth(100);
    _lblInfo->setFixedHeight(DesignMetrics::px(44));
    contentLayout()->addWidget(_lblInfo);

    // Twelve keys in four rows of three.
    auto* pad = new QWidget;
    auto* padColumn = new platform::VerticalLayout(pad);
    padColumn->setPaddings(DesignMetrics::px(60), DesignMetrics::px(16), DesignMetrics::px(60), DesignMetrics::px(16));
    padColumn->setGap(DesignMetrics::px(18));
    padColumn->setCrossAlign(platform::BoxLayout::Align::Justify);
    // Lives outside the loop because three keys share a row. A new row is made at i = 0, 3, 6 and
    // 9, and since 0 is among them, row is set before the first key is added.
    platform::HorizontalLayout* row = nullptr;
    for (int i = 0; i < keys().size(); ++i) {
        if (i % 3 == 0) {
            auto* rowWidget = new QWidget;
            row = new platform::HorizontalLayout(rowWidget);
            row->setGap(DesignMetrics::px(24));
            rowWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            padColumn->addWidget(rowWidget);
        }
        const auto& [label, tooltip] = keys().at(i);
        // Only an ExtendedButton is given the PRESS_AND_HOLD listener below, so the type chosen
        // here and that condition must test the same index.
        platform::Button* key = i == HOLD_KEY_INDEX ? new ExtendedButton(label) : new platform::Button(label);
        key->setObjectName(QStringLiteral("key") + label);
        key->setStyleName(QStringLiteral("keypadKey"));
        key->setToolTip(tooltip);
        key->setPercentWidth(100);
        key->setPercentHeight(100);
        key->addEventListener(platform::MouseEvent::CLICK, [this, label](platform::Event&) { btnKeypad_clickHandler(label); }, this);
        if (i == HOLD_KEY_INDEX)
            key->addEventListener(ExtendedButton::PRESS_AND_HOLD, [this, tooltip](platform::Event&) { btnKeypad_pressAndHold(tooltip); }, this);
        row->addWidget(key);
        _keypad << key;
    }
    pad->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(pad);

    // The bottom row: softphone error, call or transfer, delete (held: clear).
    auto* bottom = new QWidget;
    auto* bottomRow = new platform::HorizontalLayout(bottom);
    bottomRow->setPaddings(DesignMetrics::px(60), DesignMetrics::px(0), DesignMetrics::px(60), DesignMetrics::px(24));
    bottomRow->setGap(DesignMetrics::px(24));
    bottomRow->setCrossAlign(platform::BoxLayout::Align::Center);
    // Gives the three round buttons the same look and the same percentage width, which the spacers
    // in this row share too, so that swapping one for another leaves the columns as they are.
    const auto circular = [](platform::Button* b, const char* name, const QString& icon, const QString& label) {
        b->setObjectName(QString::fromLatin1(name));
        b->setStyleName(QStringLiteral("circularIconButton"));
        b->setIconSource(icon);
        b->setLabel(label);
        b->setPercentWidth(100);
    };
    circular(_btnSoftphone, "btnSoftphone", Icons::SoftphoneError_48, resource("Dialpad_SoftphoneError"));
    circular(_btnCall, "btnCall", Icons::Dial_64, resource("Dialpad_Call"));
    circular(_btnTransfer, "btnTransfer", Icons::Transfer_64, resource("Dialpad_Transfer"));
    _btnSoftphone->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnSoftphoneError_click(); }, this);
    _btnCall->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnCall_click(); }, this);
    _btnTransfer->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnTransfer_click(); }, this);
    _btnDeleteHold->setObjectName(QStringLiteral("btnDeleteHold"));
    _btnDeleteHold->setStyleName(QStringLiteral("dialDeleteHold"));
    _btnDeleteHold->setFixedHeight(DesignMetrics::px(80));
    _btnDeleteHold->setLabel(resource("Dialpad_Delete"));
    _btnDeleteHold->setPercentWidth(100);
    _btnDeleteHold->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnCancel_click(); }, this);
    _btnDeleteHold->addEventListener(ExtendedButton::PRESS_AND_HOLD, [this](platform::Event&) { btnCancel_hold(); }, this);
    // Holds the softphone control's place while it is hidden, so the call control stays centred.
    _softphoneSpace = new platform::UIComponent;
    _softphoneSpace->setPercentWidth(100);
    // The order of adding sets the columns. The left one holds the spacer or the softphone error,
    // the middle one call, transfer or its spacer, and the right one delete. updateControls
    // switches the members of a column, so a new control here needs a place in that scheme.
    bottomRow->addWidget(_softphoneSpace);
    bottomRow->addWidget(_btnSoftphone);
    bottomRow->addWidget(_btnCall);
    bottomRow->addWidget(_btnTransfer);
    // Holds the call control's place during a call, so the delete control keeps its column.
    _callSpace = new platform::UIComponent;
    _callSpace->setPercentWidth(100);
    // Starts hidden because the call button starts shown; updateControls takes over from the first
    // refresh.
    _callSpace->setVisible(false);
    bottomRow->addWidget(_callSpace);
    bottomRow->addWidget(_btnDeleteHold);
    bottom->setFixedHeight(DesignMetrics::px(230));
    contentLayout()->addWidget(bottom);

    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) { onCreationComplete(); }, this);
    addEventListener(platform::ViewNavigatorEvent::REMOVING, [this](platform::Event&) { onRemoving(); }, this);
    // Also when the screen goes without a "removing" (its tab torn down).
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [this](platform::Event&) {
        // After an ordinary removal onRemoving has already cleared _subscribed, so this does
        // nothing a second time. The softphone is checked again because it may be gone by now.
        if (_subscribed && ISoftphone::Instance()) ISoftphone::Instance()->SoftphoneEventDispatcher().removeEventListeners(kCallStateChanged, this);
        _subscribed = false;
    }, this);
}

// The refresh comes first as it empties the number, then the subscription, which _subscribed keeps
// to one even if this runs again. Without a current user the settings row shows whatever
// _callModeLabel already held.
void DialpadView::onCreationComplete() {
    try {
        UpdateConnectionState();
        if (ISoftphone* softphone = ISoftphone::Instance(); softphone && !_subscribed) {
            softphone->SoftphoneEventDispatcher().addEventListener(kCallStateChanged, [this](platform::Event&) { UpdateConnectionState(); }, this);
            _subscribed = true;
        }
        if (User* user = User::CurrentUser()) {
            _callModeLabel = user->GetCallModeLabel();
            emit CallModeLabelChanged();
        }
        _callSettingsRow->setValue(_callModeLabel);
        // After the update, so that a number given as data survives its clearing.
        const QVariant d = data();
        // Data of any other type, or none, is ignored and the number stays empty.
        if (d.metaType().id() == QMetaType::QString) setNumber(d.toString());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DialpadView.creationCompleteHandler: exception {0}"), e.what());
    }
}

// Saves the number before unsubscribing, so what was typed is kept even if the unsubscribing
// throws.
void DialpadView::onRemoving() {
    try {
        setData(_number);
        if (_subscribed && ISoftphone::Instance()) ISoftphone::Instance()->SoftphoneEventDispatcher().removeEventListeners(kCallStateChanged, this);
        _subscribed = false;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DialpadView.removingHandler: exception {0}"), e.what());
    }
}

// Runs at creation and on each call state change. It hides the call button during an established
// call or while a transfer is pending, and it empties the number, so digits typed before a change
// of state do not carry over into the next one.
void DialpadView::UpdateConnectionState() {
    try {
        ISIPCallHandler* handler = callHandler();
        // Without a handler the call button stays visible, since neither a call nor a transfer can
        // be known.
        const bool hideCall = handler && (inCall() || handler->TransferState() != TransferStates::None);
        _btnCall->setVisible(!hideCall);
        _btnCall->setIncludeInLayout(!hideCall);
        setNumber(QString());
    } catch (const std::exception& e) {
        // If the state cannot be read, the call button is shown rather than left in an unknown
        // state; the number may then keep its old value.
        _btnCall->setVisible(true);
        _btnCall->setIncludeInLayout(true);
        LogHelper::error(QStringLiteral("DialpadView.UpdateConnectionState: exception {0}"), e.what());
    }
    // Has to follow the decision about the call button, because updateControls reads whether that
    // button is hidden.
    updateControls();
}

void DialpadView::updateControls() {
    const bool transfer = transferPending();
    _btnTransfer->setVisible(transfer);
    _btnTransfer->setIncludeInLayout(transfer);
    // The softphone is the way calls go, and it is not connected to the gateway.
    const bool softphoneDown = Preferences::GetCurrentPreferences(QStringLiteral("DialpadView")).IsSoftphoneEnabled && !SipIsConnected();
    // The error button and its spacer are exact opposites, so one of them fills the left column.
    // With the softphone disabled in the preferences no error shows, connected or not.
    _btnSoftphone->setVisible(softphoneDown);
    _btnSoftphone->setIncludeInLayout(softphoneDown);
    _softphoneSpace->setVisible(!softphoneDown);
    _softphoneSpace->setIncludeInLayout(!softphoneDown);
    // The middle column by case: idle shows call; an established call with no transfer shows the
    // spacer; a pending transfer shows the transfer button. isHidden() is used because it tells
    // whether the button itself was hidden, whereas isVisible() would also be false while a parent
    // is not yet on screen.
    const bool middleEmpty = _btnCall->isHidden() && !transfer;
    _callSpace->setVisible(middleEmpty);
    _callSpace->setIncludeInLayout(middleEmpty);
    QString info;
    // While a transfer waits, the banner above already asks for the destination.
    if (!transfer && inCall()) {
        // The call is fetched again and checked, so if it has just ended the line is left empty.
        if (const SipCallPtr current = callHandler()->CurrentCall()) info = resource("Dialpad_TonesTo", {current->DisplayName()});
    }
    _lblInfo->setText(info);
}

// Shared by click and hold: the first passes the key's label, the second its tooltip. The number
// grows in either case; outside a call nothing is sent and the digits wait for call or transfer.
void DialpadView::enter(const QString& text) {
    setNumber(_number + text);
    // Each press is one tone, sent at the press, in the order of the presses.
    if (inCall()) callHandler()->dialDigits(text);
}

void DialpadView::btnKeypad_clickHandler(const QString& label) {
    try {
        enter(label);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DialpadView.btnKeypad_clickHandler: exception {0}"), e.what());
    }
}

void DialpadView::btnKeypad_pressAndHold(const QString& tooltip) {
    try {
        enter(tooltip);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DialpadView.btnKeypad_pressAndHold: exception {0}"), e.what());
    }
}

// Takes off the last character and does nothing on an empty number: "123" becomes "12". During a
// call this changes only the display, as the tone went out at the press.
void DialpadView::btnCancel_click() {
    if (!_number.isEmpty()) setNumber(_number.left(_number.size() - 1));
}

void DialpadView::btnCancel_hold() { setNumber(QString()); }

// With nothing typed, the first press only fills in the last dialled number, so it can be checked
// or edited, and a second press dials it. With a number typed, the button is disabled for
// CALL_REENABLE_MILLISECONDS so that a double press does not place two calls.
void DialpadView::btnCall_click() {
    try {
        if (_number.isEmpty()) {
            setNumber(Telephony::lastDialledNumber);
            return;
        }
        ContactNumber number;
        // Copied before the next line empties _number; the other way round an empty number would
        // be dialled.
        number.setNumber(_number);
        setNumber(QString());
        _btnCall->setEnabled(false);
        // Made and connected once, then reused, so repeated calls do not pile up connections. As a
        // child of this view it goes when the view goes.
        if (!_reenableTimer) {
            _reenableTimer = new platform::Timer(CALL_REENABLE_MILLISECONDS, 1, this);
            connect(_reenableTimer, &platform::Timer::timerComplete, this, [this] { _btnCall->setEnabled(true); });
        }
        // Started before the call is placed, so the button comes back even if Telephony::Call
        // throws. The reset gives each press the full waiting time.
        _reenableTimer->reset();
        _reenableTimer->start();
        // The number is a local object, so this pointer is valid only until the method returns.
        Telephony::Call(&number);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DialpadView.btnCall_click: exception {0}"), e.what());
    }
}

// Acts only with a number typed and the handler in AwaitingAnnouncedTransfer; in other pending
// states the button is visible but a click has no effect. The destination is called first, and
// then this view is taken off the softphone call tab.
void DialpadView::btnTransfer_click() {
    try {
        if (_number.isEmpty()) return;
        ISIPCallHandler* handler = callHandler();
        if (!handler || handler->TransferState() != TransferStates::AwaitingAnnouncedTransfer) return;
        // Needs no null check of its own: callHandler() returned a handler, which it can only get
        // from an existing softphone.
        ISoftphone::Instance()->call(_number);
        if (Main::exists())
            Main::Instance().PopViewFromTab(Main::Instance().tabSoftphoneCall(), platform::ViewClass::of<DialpadView>(), 1);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DialpadView.btnTransfer_click: exception {0}"), e.what());
    }
}

void DialpadView::btnBack_click() {
    try {
        if (!Main::exists()) return;
        Main& main = Main::Instance();
        // The tab to go back to is read from the navigation context before the pop that removes
        // this view. The move is skipped when there is no such tab or it is already current, and
        // the pop happens either way.
        NotificationViewNavigator* returnTab = Main::tabOf(navigationContext());
        if (returnTab && !main.isCurrentTab(returnTab)) main.MoveToTab(returnTab);
        main.PopViewFromTab(main.tabSoftphoneCall(), platform::ViewClass::of<DialpadView>(), 1);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DialpadView.btnBack_click: exception {0}"), e.what());
    }
}

void DialpadView::btnSoftphoneError_click() {
    if (Main::exists())
        Main::Instance().LoadTabView(Main::Instance().tabHomepage(), platform::ViewClass::of<SoftphoneSettingsView>(), QVariant(), 2);
}

void DialpadView::btnLoadCallSettings_click() {
    if (!Main::exists()) return;
    // The settings edit a copy and hand it back on save; leaving without saving changes nothing.
    const Preferences copy = Preferences::GetCurrentPreferences(QStringLiteral("DialpadView"));
    Main::Instance().LoadTabView(Main::Instance().tabHomepage(), platform::ViewClass::of<CallSettings>(), QVariant::fromValue(copy), 0);
}

// Every change of _number in this code passes through here, which keeps the label in step. Read
// _number and never the label's text, as the label may hold a shortened form.
void DialpadView::setNumber(const QString& number) {
    _number = number;
    showNumber();
}

void DialpadView::showNumber() {
    // The end of a long number stays in view: the digit just typed is the one to see.
    const QFontMetrics metrics(_lblDial->styleFont());
    // Before the first layout the label has no width, so 500 design units stand in; the resize
    // that follows fits the text to the real one.
    const int room = _lblDial->width() > 0 ? _lblDial->width() : DesignMetrics::px(500);
    // A number exactly as wide as the room is shown whole. With a room of 300, a width of 300
    // stays as it is, while 301 loses digits at the front in favour of an ellipsis.
    _lblDial->setText(metrics.horizontalAdvance(_number) <= room ? _number : metrics.elidedText(_number, Qt::ElideLeft, room));
}

// Refits the number without consuming the event; the base class still decides the result, so the
// label handles its resize as usual.
bool DialpadView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _lblDial && event->type() == QEvent::Resize) showNumber();
    return BaseView::eventFilter(watched, event);
}
