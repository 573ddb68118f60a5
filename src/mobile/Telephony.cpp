#include "Telephony.h"

#include "AppShell.h"
#include "Dialler.h"
#include "User.h"
#include "dto/ContactNumber.h"
#include "logging/LogHelper.h"
#include "platform/ui/ResourceManager.h"

#include <exception>

namespace {
Dialler* installedDialler = nullptr;
}

void Telephony::Call(ContactNumber* number, ContactSummary* contact) {
    if (!number || number->Number().isEmpty()) {
        if (AppShell* shell = AppShell::current())
            shell->Alert(platform::ResourceManager::Instance().getString(QStringLiteral("resources"),
                                                                         QStringLiteral("NothingToDial")),
                         5000, QString());
        LogHelper::info(QStringLiteral("Telephony.Call: nothing to dial"));
        return;
    }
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

void Telephony::PromptCallVoicemail() {
    User* user = User::CurrentUser();
    AppShell* shell = AppShell::current();
    // The current user is never null: an empty one (no ID) stands for no signed-in user.
    if (!user || user->ID().isEmpty() || !shell) return;
    const QString key = user->Voicemails().isEmpty() ? QStringLiteral("DialMailboxPrompt")
                                                     : QStringLiteral("RetrieveMessagesPrompt");
    shell->Confirm(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), key),
                   [] {
                       if (!installedDialler) {
                           LogHelper::error(QStringLiteral("Telephony.PromptCallVoicemail: no calling service; call not placed"));
                           return;
                       }
                       try {
                           installedDialler->CallVoicemail();
                       } catch (const std::exception& e) {
                           LogHelper::error(QStringLiteral("Telephony.PromptCallVoicemail: exception - {0}"), e.what());
                       } catch (...) {
                           LogHelper::error(QStringLiteral("Telephony.PromptCallVoicemail: exception - unknown"));
                       }
                   },
                   true, QString(), QString());
}

void Telephony::setDialler(Dialler* dialler) { installedDialler = dialler; }

Dialler* Telephony::dialler() { return installedDialler; }
