/*
 * Passes an outgoing call to the SIP call handler and a connecting call to the softphone, logging
 * any standard exception instead of letting it reach the caller.
 */
#include "AndroidCallHandler.h"

#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "logging/LogHelper.h"

#include <exception>

AndroidCallHandler::AndroidCallHandler(ISoftphone& softphone, ISIPCallHandler* sip, IAudio* audio)
    : _softphone(softphone), _sip(sip), _audio(audio) {}

SipCallPtr AndroidCallHandler::makeCall(const QString& number, const QString& dialOnAnswer, ContactSummary* contact) {
    try {
        // Null also comes back when no handler was given or when the handler threw; of these two,
        // the exception alone is logged.
        return _sip ? _sip->call(number, dialOnAnswer, contact) : nullptr;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("AndroidCallHandler.makeCall: exception - {0}"), QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void AndroidCallHandler::callConnecting(const SipCallPtr& call) {
    try {
        _softphone.alertUser(call);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("AndroidCallHandler.callConnecting: exception - {0}"), QString::fromUtf8(e.what()));
    }
}
