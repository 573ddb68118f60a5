/*
 * Carries a request to dial a number or the voicemail to one of the dialling routes. MakeCall
 * settles the mode and either asks the server, hands over to the softphone, opens the phone's
 * dialler or shows the device prompt. The voicemail path first gathers mailbox, code and service
 * number, then goes through MakeCall or builds its own dial string. The prompt's answer comes back
 * later and enters MakeCall or doCallVoicemail again with a definite mode. An installed Dialler
 * takes the place of these routes behind Call and the voicemail confirmation. The steps run under
 * a guard that logs exceptions instead of passing them on.
 */
#include "Telephony.h"

#include "AppShell.h"
#include "Dialler.h"
#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "Preferences.h"
#include "User.h"
#include "UserPreferences.h"
#include "WCF.h"
#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/UserDeviceTypes.h"
#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/ui/ResourceManager.h"

#include <QPointer>
#include <QUrl>
#include <exception>

namespace {

// Borrowed, so whoever installs a dialler must put null back before destroying it. Null selects
// the built-in routes.
Dialler* installedDialler = nullptr;

QString text(const char* key, const QStringList& params = {}) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key),
                                                           params);
}

// With no shell the message is dropped without a trace, so callers that need a record of the
// failure must log it themselves.
void alert(const QString& message, int autoCloseDelayMs) {
    if (AppShell* shell = AppShell::current()) shell->Alert(message, autoCloseDelayMs, QString());
}

// Fetched again at each use, so a changed preference counts from the next call on.
Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("Telephony")); }

// The current user is never null: an empty one (no ID) stands for nobody signed in.
User* signedInUser() {
    User* user = User::CurrentUser();
    return user && !user->ID().isEmpty() ? user : nullptr;
}

// Null when either the softphone or its handler is absent, so callers must test the result.
ISIPCallHandler* sipHandler() {
    ISoftphone* softphone = ISoftphone::Instance();
    return softphone ? softphone->SIPHandler() : nullptr;
}

// The voicemail's display contact: one for the life of the process, so the call that shows it
// never holds a contact that has gone.
ContactSummary* voicemailContact() {
    // Never deleted on purpose. The name is set again on each use, so it follows the text
    // resources as they stand at that moment.
    static ContactSummary* contact = new ContactSummary;
    contact->setName(text("Voicemail"));
    return contact;
}

// Runs fn at once, before returning, which is why callers may capture their arguments by
// reference. A return inside fn leaves only that step. Guards nest: what MakeCall throws is logged
// under its own name and never reaches the guard in Call, which is there for an installed dialler.
void guardedStep(const char* where, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Telephony.{0}: exception - {1}"), where, e.what());
    } catch (...) {
        LogHelper::error(QStringLiteral("Telephony.{0}: exception - unknown"), where);
    }
}

} // namespace

// Since whole texts are compared, "112" matches, while "0112" or "112 " with a blank does not.
const QStringList& Telephony::emergencyNumbers() {
    static const QStringList list{QStringLiteral("911"), QStringLiteral("922"), QStringLiteral("933"),
                                  QStringLiteral("833"), QStringLiteral("811"), QStringLiteral("711"),
                                  QStringLiteral("999"), QStringLiteral("112"), QStringLiteral("110"),
                                  QStringLiteral("666"), QStringLiteral("966"), QStringLiteral("000"),
                                  QStringLiteral("111")};
    return list;
}

// An empty request ends before MakeCall, so lastDialledNumber keeps the earlier number for redial.
void Telephony::Call(ContactNumber* number, ContactSummary* contact) {
    if (!number || number->Number().isEmpty()) {
        alert(text("NothingToDial"), 5000);
        LogHelper::info(QStringLiteral("Telephony.Call: nothing to dial"));
        return;
    }
    // A failing dialler must not take the row or the screen that asked for the call down with it.
    guardedStep("Call", [&] {
        // The dialler receives the number record itself, MakeCall just its text.
        if (installedDialler)
            installedDialler->Call(number, contact);
        else
            MakeCall(number->Number(), contact);
    });
}

void Telephony::MakeCall(const QString& numberToDial, ContactSummary* displayContact, int dialMode,
                         const std::optional<QString>& destinationType, const QString& mailbox) {
    guardedStep("MakeCall", [&] {
        // The preference is resolved before the emergency test, so that test overrides a mode
        // given by the caller as well as the stored one.
        if (dialMode == -1) dialMode = prefs().DiallingMode;
        // Only an absent destination type falls back to the preferences; an empty string that was
        // passed in goes to the server as it is.
        const QString destType = destinationType ? *destinationType : prefs().LinkaroDestinationType;
        // Recorded before any route is tried, so a number can be redialled even when its call was
        // refused, for example because the softphone was not connected.
        lastDialledNumber = numberToDial;

        const bool emergency = emergencyNumbers().contains(numberToDial);
        // Without this, an emergency number in the prompting mode would wait for a choice, and in
        // the server modes for a reply. The flag is needed again below to keep such short numbers
        // clear of the auto attendant.
        if (emergency) dialMode = DiallingModes::LocalDevice;
        if (emergency)
            LogHelper::info(QStringLiteral("Telephony.MakeCall: {0} mode {1} (emergency)"), ContactNumber::loggable(numberToDial), dialMode);
        else
            LogHelper::info(QStringLiteral("Telephony.MakeCall: {0} mode {1}"), ContactNumber::loggable(numberToDial), dialMode);

        switch (dialMode) {
        case DiallingModes::Linkaro: {
            // The reply arrives after this method has returned, hence the number is captured by
            // value. A null token gets no responder, and then no confirmation appears.
            WCF::Token token = WCF::Instance().MakeLinkaroCall(numberToDial, destType, mailbox);
            // The confirmation names the number of this request, not one dialled after it.
            if (token)
                token->addResponder({[numberToDial](const platform::net::ResultEvent&) { onLinkaroSuccess(numberToDial); },
                                     [](const platform::net::FaultEvent& fault) { WCF::HandleError(fault); }});
            break;
        }
        case DiallingModes::DeskPhone: {
            // The same server request as above with the destination type fixed, so destType plays
            // no part here. Success shows no message; only a fault is handled.
            WCF::Token token = WCF::Instance().MakeLinkaroCall(numberToDial, QStringLiteral("0"), mailbox);
            if (token)
                token->addResponder({nullptr, [](const platform::net::FaultEvent& fault) { WCF::HandleError(fault); }});
            break;
        }
        case DiallingModes::SoftPhone: {
            ISIPCallHandler* handler = sipHandler();
            // A non-null handler proves that the softphone exists, which is why the call below
            // uses Instance() without another test.
            if (!handler || !handler->isConnected() || !handler->isReady()) {
                alert(text("SoftphoneNotConnected"), 5000);
                break;
            }
            ISoftphone::Instance()->call(numberToDial, QString(), displayContact);
            break;
        }
        case DiallingModes::LocalDevice: {
            QString dialString = numberToDial;
            // Fewer than 7 characters counts as an internal extension, which the mobile network
            // can't reach directly. Emergency numbers are short too and must skip this branch, or
            // 112 would be sent to the attendant.
            if (numberToDial.size() < 7 && !emergency) {
                User* user = User::CurrentUser();
                const QString autoAttendant = user ? user->AutoAttendant() : QString();
                if (autoAttendant.isEmpty()) {
                    alert(text("UnableToDialInternalNumber"), 5000);
                } else {
                    // Each comma is a pause before the extension is dialled. Attendant 5550100,
                    // wait count 2 and number 204 give "5550100,,204"; a negative count adds no
                    // pause.
                    dialString = autoAttendant + QString(qMax(0, user->WaitCount()), QLatin1Char(',')) + numberToDial;
                }
            }
            openDialler(dialString);
            break;
        }
        // Takes the prompting mode and any value not listed above. The prompt answers with one of
        // the four modes handled here, so the call can't come back to this branch.
        default:
            promptForDevice(numberToDial, displayContact);
            break;
        }
    });
}

void Telephony::PromptCallVoicemail() {
    guardedStep("PromptCallVoicemail", [] {
        User* user = signedInUser();
        AppShell* shell = AppShell::current();
        if (!user || !shell) return;
        const char* key = user->Voicemails().isEmpty() ? "DialMailboxPrompt" : "RetrieveMessagesPrompt";
        // The callback captures nothing: user and preferences are read again on confirmation, so a
        // sign-out while the question is open ends in doCallVoicemail without a call.
        shell->Confirm(text(key), [] { onConfirmCallVoicemail(); }, true, QString(), QString());
    });
}

void Telephony::onConfirmCallVoicemail() {
    guardedStep("onConfirmCallVoicemail", [] {
        if (installedDialler)
            installedDialler->CallVoicemail();
        else
            doCallVoicemail();
    });
}

// Checks what the call needs before looking at the route: a signed-in user, a mailbox and a
// service number. A missing user ends it silently, the other two with a message.
void Telephony::doCallVoicemail(int dialMode, const std::optional<QString>& destinationType) {
    guardedStep("doCallVoicemail", [&] {
        User* user = signedInUser();
        if (!user) return;
        if (dialMode == -1) dialMode = prefs().DiallingMode;

        UserPreferences* serverPrefs = UserPreferences::CurrentPrefs();
        QString mailbox = serverPrefs ? serverPrefs->VoicemailBox() : QString();
        const QString code = serverPrefs ? serverPrefs->VoicemailCode() : QString();
        // The softphone has its own service extension. In the prompting mode this choice is
        // provisional, because the method runs again with the picked mode and chooses anew.
        const QString application =
            dialMode == DiallingModes::SoftPhone ? user->VoicemailExtension() : user->MessageRetrievalExtension();

        // The server's mailbox takes precedence; the primary extension stands in when there is
        // none. The loop runs to the end, so the last primary extension in the list wins.
        if (mailbox.isEmpty()) {
            for (ContactNumber* n : user->Numbers())
                if (n && n->UserDeviceType() == UserDeviceTypes::PrimaryExtension) mailbox = n->Number();
        }
        if (mailbox.isEmpty()) {
            alert(text("MailboxNotFound"), 0);
            return;
        }
        if (application.isEmpty()) {
            alert(text("VoicemailConfigError"), 5000);
            return;
        }
        LogHelper::info(QStringLiteral("Telephony.doCallVoicemail: mode {0}"), dialMode);

        switch (dialMode) {
        case DiallingModes::Linkaro:
            MakeCall(application, nullptr, DiallingModes::Linkaro, destinationType, mailbox);
            break;
        case DiallingModes::DeskPhone:
            // No destination type is passed on, because the desk phone route in MakeCall uses a
            // fixed one.
            MakeCall(application, nullptr, DiallingModes::DeskPhone, std::nullopt, mailbox);
            break;
        case DiallingModes::SoftPhone: {
            ISIPCallHandler* handler = sipHandler();
            if (handler && !handler->isConnected()) {
                alert(text("SoftphoneNotConnected"), 5000);
                break;
            }
            ISoftphone* softphone = ISoftphone::Instance();
            if (!softphone) {
                LogHelper::error(QStringLiteral("Telephony.doCallVoicemail: no softphone; call not placed"));
                break;
            }
            // Digits for the softphone to send once the call is answered: mailbox 204 with code
            // 1234 gives "*204,1234#", and without a code just "*204".
            QString digits = QStringLiteral("*") + mailbox;
            if (!code.isEmpty()) digits += QLatin1Char(',') + code + QLatin1Char('#');
            softphone->call(application, digits, voicemailContact());
            break;
        }
        case DiallingModes::Prompt:
            // The placeholder travels through the prompt in place of a number. onSelectCallMode
            // recognises it and returns here with the picked mode, so the dial string is built for
            // that device.
            promptForDevice(QString::fromLatin1(VOICEMAIL_NUMBER), nullptr);
            break;
        // Covers the local device and any unlisted mode, unlike MakeCall, where an unlisted mode
        // prompts.
        default: {
            const QString ddi = user->VoicemailDDI();
            if (ddi.isEmpty()) {
                alert(text("MissingVoicemailDDI"), 5000);
                break;
            }
            // Here the whole dialogue goes into one dial string: number 5550100, mailbox 204 and
            // code 1234 give "5550100,,204,,1234#". telUri later encodes the "#".
            QString dialString = ddi + QStringLiteral(",,") + mailbox;
            if (!code.isEmpty()) dialString += QStringLiteral(",,") + code + QLatin1Char('#');
            openDialler(dialString);
            break;
        }
        }
    });
}

// Fills two parallel lists: the label at an index and the value at the same index describe one
// choice, so each must be appended with the other. A text value names a mode, while an integer is
// a Linkaro destination type; onSelectCallMode tells them apart by that type.
void Telephony::buildCallOptionsArray() {
    _dialModePromptLabels.clear();
    _dialModePromptValues.clear();
    _dialModePromptLabels << text("DiallingModes_LocalDevice");
    _dialModePromptValues << QStringLiteral("LocalDevice");
    if (User* user = User::CurrentUser()) {
        for (ContactNumber* n : user->Numbers()) {
            if (!n) continue;
            const int type = n->DestinationType();
            if (type >= 2000 && type < 3000) {
                _dialModePromptLabels << text("DiallingModes_Linkaro") + QStringLiteral(" - ") + n->DisplayNumber();
                _dialModePromptValues << type;
            } else if (type == DestinationTypes::Desk) {
                _dialModePromptLabels << text("DiallingModes_DeskPhone") + QStringLiteral(" - ") + user->PrimaryDevice();
                _dialModePromptValues << QStringLiteral("DeskPhone");
            }
        }
    }
    // Offered only while connected. MakeCall tests again when the choice is made, and also asks
    // whether the handler is ready.
    if (ISIPCallHandler* handler = sipHandler(); handler && handler->isConnected()) {
        _dialModePromptLabels << text("DiallingModes_SoftPhone") + QStringLiteral(" - ") + prefs().SoftphoneEndpoint;
        _dialModePromptValues << QStringLiteral("SoftPhone");
    }
}

void Telephony::promptForDevice(const QString& number, ContactSummary* contact) {
    AppShell* shell = AppShell::current();
    if (!shell) {
        LogHelper::error(QStringLiteral("Telephony: no shell for the device prompt; call not placed"));
        return;
    }
    buildCallOptionsArray();
    QVariantList items;
    for (const QString& label : _dialModePromptLabels) items << label;
    // The answer is read against this prompt's own choices: a later prompt rebuilds the shared
    // lists, and must not change which device an earlier one picks.
    const QVariantList values = _dialModePromptValues;
    // The contact may be deleted while the prompt is open. The pointer then reads null and the
    // call goes ahead with the number alone.
    QPointer<ContactSummary> guardedContact(contact);
    shell->Prompt(
        items,
        [values, number, guardedContact](int selectedItem, const QString&) {
            // Needs its own guard, because the answer comes after the guard around the method that
            // opened the prompt has ended.
            guardedStep("onSelectCallMode", [&] { onSelectCallMode(selectedItem, values, number, guardedContact.data()); });
        },
        text("ChooseCallingDevice"), QString(), QStringLiteral("default"));
}

void Telephony::onSelectCallMode(int selectedItem, const QVariantList& values, const QString& number,
                                 ContactSummary* contact) {
    if (selectedItem < 0 || selectedItem >= values.size()) return;  // nothing was picked
    const QVariant value = values.at(selectedItem);
    // Linkaro is assumed unless a text names another mode. Picking the value 2001, for instance,
    // leaves this mode and sets the destination type to "2001".
    int mode = DiallingModes::Linkaro;
    std::optional<QString> destinationType;
    if (value.typeId() == QMetaType::QString) {
        const QString choice = value.toString();
        if (choice == QLatin1String("LocalDevice"))
            mode = DiallingModes::LocalDevice;
        else if (choice == QLatin1String("DeskPhone"))
            mode = DiallingModes::DeskPhone;
        else if (choice == QLatin1String("SoftPhone"))
            mode = DiallingModes::SoftPhone;
        else
            destinationType = choice;
    } else {
        destinationType = QString::number(value.toInt());
    }
    QString toDial = number;
    // The contact may have a number better suited to the chosen mode; if it has none, the original
    // stands. The voicemail prompt passes no contact, so its placeholder survives until the test
    // below.
    if (contact) {
        if (ContactNumber* suited = contact->primaryNumberForDialMode(mode)) toDial = suited->Number();
    }
    if (toDial == QLatin1String(VOICEMAIL_NUMBER))
        doCallVoicemail(mode, destinationType);
    else
        MakeCall(toDial, contact, mode, destinationType);
}

void Telephony::onLinkaroSuccess(const QString& requestedNumber) {
    alert(text("CallingXViaLinkaro", {requestedNumber}), 5000);
}

// For example, "5550100,,204#" becomes "tel:5550100,,204%23".
QString Telephony::telUri(const QString& dialString) {
    // Digits, letters, "+", "*", the visual separators and the pause and wait marks stay as
    // they are; "#" would end the address and a blank would break it.
    return QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(dialString, "+*,;()"));
}

void Telephony::openDialler(const QString& dialString) {
    const QString uri = telUri(dialString);
    LogHelper::info(QStringLiteral("Telephony: opening the phone's dialler for {0}"), ContactNumber::loggable(dialString));
    // Strict parsing takes the encoded address as it is, where the tolerant mode would try to
    // repair it.
    platform::net::UrlOpener::open(QUrl(uri, QUrl::StrictMode));
}

void Telephony::setDialler(Dialler* dialler) { installedDialler = dialler; }

Dialler* Telephony::dialler() { return installedDialler; }
