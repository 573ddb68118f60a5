#include "Telephony.h"

#include "Dialler.h"
#include "logging/LogHelper.h"

#include <exception>

namespace {
Dialler* installedDialler = nullptr;
}

void Telephony::Call(ContactNumber* number, ContactSummary* contact) {
    if (!installedDialler) {
        LogHelper::error(QStringLiteral("Telephony.Call: no calling service; call not placed"));
        return;
    }
    // A failing dialler must not take the row or the screen that asked for the call down with it.
    try {
        installedDialler->Call(number, contact);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Telephony.Call: exception - {0}"), e.what());
    } catch (...) {
        LogHelper::error(QStringLiteral("Telephony.Call: exception - unknown"));
    }
}

void Telephony::setDialler(Dialler* dialler) { installedDialler = dialler; }

Dialler* Telephony::dialler() { return installedDialler; }
