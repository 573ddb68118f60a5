#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class ContactNumber;
class ContactSummary;
class Dialler;

// Places every call the user starts from a number outside the softphone's call screen, and every
// call to the voicemail, by the dialling mode of the local preferences: the device prompt, the
// phone's own dialler (tel:), the desk phone or a Linkaro call-back (both asked of the server),
// or the softphone. Emergency numbers always go to the phone's dialler. Static; nothing stored.
class Telephony {
public:
    Telephony() = delete;

    // Stands for the voicemail where the device prompt passes a number along.
    static constexpr const char VOICEMAIL_NUMBER[] = "VOICEMAIL";

    // The number most recently given to MakeCall (the dial pad's redial); "" at every start.
    static inline QString lastDialledNumber = QStringLiteral("");

    // Numbers that always go to the phone's own dialler, compared as whole texts.
    static const QStringList& emergencyNumbers();

    // Tells the user when there is nothing to dial; otherwise MakeCall with the contact.
    static void Call(ContactNumber* number, ContactSummary* contact = nullptr);
    // dialMode -1 and an absent destinationType take the preferences'.
    static void MakeCall(const QString& numberToDial, ContactSummary* displayContact = nullptr, int dialMode = -1,
                         const std::optional<QString>& destinationType = std::nullopt,
                         const QString& mailbox = QStringLiteral(""));
    // Offers to call the voicemail: to dial the mailbox when the user has no voicemail counters,
    // else to retrieve the messages; on confirmation calls it in the preferred mode.
    static void PromptCallVoicemail();
    static void doCallVoicemail(int dialMode = -1, const std::optional<QString>& destinationType = std::nullopt);

    // Replaces the dialling modes behind Call and the voicemail confirmation (not owned); null
    // restores them. Tests of the callers install a recording double.
    static void setDialler(Dialler* dialler);
    static Dialler* dialler();

    // The tel: address that dials dialString as given: a character the address may not carry
    // as it is (such as "#" or a blank) is percent-encoded.
    static QString telUri(const QString& dialString);

private:
    static void buildCallOptionsArray();
    static void promptForDevice(const QString& number, ContactSummary* contact);
    static void onSelectCallMode(int selectedItem, const QVariantList& values, const QString& number,
                                 ContactSummary* contact);
    static void onConfirmCallVoicemail();
    static void onLinkaroSuccess(const QString& requestedNumber);
    static void openDialler(const QString& dialString);

    static inline QStringList _dialModePromptLabels;
    static inline QVariantList _dialModePromptValues;
};
