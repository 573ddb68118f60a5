/*
 * Turns the softphone's call state into a strip that either shows or takes up no room. Stage
 * events switch the subscription on and off, and a call event leads to refresh(), which reads the
 * state afresh from the call handler instead of from the event. While a call exists, refresh()
 * runs an animation that writes pulseTime, and setPulseTime() turns that time into the label's
 * opacity.
 */
#include "views/CallBanner.h"

#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "Main.h"
#include "Preferences.h"
#include "events/SipCallEvent.h"
#include "events/TransferStates.h"
#include "logging/LogHelper.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"

#include <QtMath>
#include <exception>

using platform::DesignMetrics;

namespace {
// Null when there is no softphone or it has no handler, so callers test the result.
ISIPCallHandler* callHandler() {
    ISoftphone* softphone = ISoftphone::Instance();
    return softphone ? softphone->SIPHandler() : nullptr;
}
const QString kCallStateChanged = QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED);
} // namespace

bool CallBanner::callShown() {
    if (!Preferences::GetCurrentPreferences(QStringLiteral("CallBanner")).IsSoftphoneEnabled) return false;
    ISIPCallHandler* handler = callHandler();
    return handler && handler->HasCall();
}

// Half-way through a stretch the easing gives 0.5, so 1750 ms gives 1 - 0.6 * 0.5 = 0.7 on the way
// down and 3250 ms gives 0.7 on the way up. The clamp holds times past 4000 at full opacity.
double CallBanner::pulseOpacity(int ms) {
    const auto eased = [](double x) { return (1 - std::cos(M_PI * std::clamp(x, 0.0, 1.0))) / 2; };
    if (ms <= 1000) return 1;
    if (ms <= 2500) return 1 - 0.6 * eased((ms - 1000) / 1500.0);
    return 0.4 + 0.6 * eased((ms - 2500) / 1500.0);
}

CallBanner::CallBanner(QWidget* parent)
    : NotificationStrip(QStringLiteral("callBanner"), QStringLiteral("lblMessage"), QStringLiteral("callBannerText"),
                        {QColor(0x2E8540), QColor(0x1F5E2C)}, parent) {
    label()->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label()->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    // Placement takes this; the first update settles it with the text and the pulse.
    const bool shown = callShown();
    setIncludeInLayout(shown);
    setVisible(shown);
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) { refresh(); }, this);
    // On the first arrival the refresh is left to creation-complete; a later arrival has to do it
    // here.
    addEventListener(UIComponent::ADDED_TO_STAGE, [this](platform::Event&) {
        subscribe();
        // A banner that comes back shows how things stand now, not when it left.
        if (initialized()) refresh();
    }, this);
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [this](platform::Event&) { unsubscribe(); }, this);
}

void CallBanner::subscribe() {
    ISoftphone* softphone = ISoftphone::Instance();
    // Without a softphone the flag stays false, so the next arrival on the stage tries again.
    if (_subscribed || !softphone) return;
    softphone->SoftphoneEventDispatcher().addEventListener(kCallStateChanged, [this](platform::Event&) {
        ISIPCallHandler* handler = callHandler();
        LogHelper::info(QStringLiteral("CallBanner.callStateChanged: calls {0}, HasCall {1}"),
                        handler ? handler->CallList().size() : 0, handler && handler->HasCall());
        refresh();
    }, this);
    _subscribed = true;
}

void CallBanner::unsubscribe() {
    if (!_subscribed) return;
    // Cleared even if the softphone has gone, so that a later subscribe() is not turned away.
    _subscribed = false;
    if (ISoftphone* softphone = ISoftphone::Instance())
        softphone->SoftphoneEventDispatcher().removeEventListeners(kCallStateChanged, this);
}

void CallBanner::refresh() {
    try {
        if (!callShown()) {
            setVisible(false);
            setIncludeInLayout(false);
            endPulse();
            return;
        }
        // Needs no null test: callShown() has just found the handler and its call.
        ISIPCallHandler* handler = callHandler();
        const bool choosing = handler->TransferState() != TransferStates::None;
        setMessage(platform::ResourceManager::Instance().getString(
            QStringLiteral("resources"), choosing ? QStringLiteral("Softphone_SelectDestination") : QStringLiteral("Softphone_ReturnToCall")));
        setVisible(true);
        setIncludeInLayout(true);
        // Made at the first call shown and reused after that, so the finished handler is connected
        // once.
        if (!_animation) {
            _animation = new platform::Animation(this, "pulseTime", this);
            _animation->setStartValue(0);
            _animation->setEndValue(PULSE_DURATION);
            _animation->setDuration(PULSE_DURATION);
            _animation->setEasingCurve(QEasingCurve::Linear);
            // Repeats without end: each run that runs out starts the next.
            connect(_animation, &platform::Animation::finished, this, [this] {
                if (_pulsing) _animation->start();
            });
        }
        // Ending the running pulse first lets the new one begin at 0, at full opacity.
        endPulse();
        _pulsing = true;
        _animation->start();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("CallBanner.refresh: exception {0}, {1}"), e.what(), "no stack trace");
    }
}

void CallBanner::endPulse() {
    // Cleared before end(), because the finished handler starts another run while the flag is set.
    _pulsing = false;
    if (_animation && _animation->isRunning()) _animation->end();
    // The pulse's last moment means full opacity, so the label is never left half faded.
    setPulseTime(PULSE_DURATION);
}

void CallBanner::setMessage(const QString& message) {
    // An unchanged text emits no signal, which also keeps a binding from looping.
    if (message == _message) return;
    _message = message;
    label()->setText(message);
    emit MessageChanged();
}

void CallBanner::setPulseTime(int ms) {
    _pulseTime = ms;
    label()->setAlpha(pulseOpacity(ms));
}

// Asks for a height only; BaseView::setUp() gives the banner its full width.
QSize CallBanner::measure() const { return {0, DesignMetrics::px(HEIGHT)}; }

void CallBanner::tapped(QMouseEvent*) { onTap(); }

void CallBanner::onTap() {
    try {
        if (!isVisible()) return;
        // The transfer is abandoned before the call tab opens.
        if (ISIPCallHandler* handler = callHandler()) handler->cancelTransfer();
        if (Main::exists()) Main::Instance().showCallTab();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("CallBanner.onTap: exception {0}, {1}"), e.what(), "no stack trace");
    }
}
