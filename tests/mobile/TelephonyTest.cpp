/*
 * Makes calls and voicemail calls through Telephony's static methods and checks what comes out:
 * the tel addresses opened, the softphone's calls, the alerts, prompts and confirmations shown,
 * and the log. The fixture signs a user in and sets the phone's own dialler as the preferred mode,
 * which a test then changes. A prompt or confirmation dials nothing by itself; the test plays the
 * user by calling its recorded onReturn or onConfirm. The current user, the preferences, the
 * opener and the last dialled number outlive a test, so SetUp sets them before each one.
 */
#include "Telephony.h"

#include "Preferences.h"
#include "User.h"
#include "UserPreferences.h"
#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/UserDeviceTypes.h"
#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/runtime/Storage.h"
#include "platform/ui/ResourceManager.h"
#include "support/RecordingDialler.h"
#include "support/RecordingShell.h"
#include "support/RecordingSoftphone.h"
#include "support/StubSipHandler.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Looks the wording up by its key, so an expectation names the message meant and holds whatever
// the resource text says.
QString text(const char* key, const QStringList& params = {}) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key),
                                                           params);
}

// An empty display falls back to the number, so number("2040", ...) is also labelled "2040". The
// object comes from new: the tests below delete the ones they keep to themselves and leave those
// given to User or ContactSummary alone.
ContactNumber* number(const QString& n, int destinationType, int userDeviceType = 0,
                      const QString& display = QString()) {
    auto* c = new ContactNumber;
    c->setNumber(n);
    c->setDisplayNumber(display.isEmpty() ? n : display);
    c->setDestinationType(destinationType);
    c->setUserDeviceType(userDeviceType);
    return c;
}

// The addresses opened since the last clearOpened(), in order and fully encoded, so a space reads
// %20 and a hash %23. Comparing the whole list also proves that nothing else was opened.
QStringList opened() {
    QStringList out;
    for (const QUrl& url : platform::net::UrlOpener::opened()) out << url.toString(QUrl::FullyEncoded);
    return out;
}

// A log that cannot be opened reads as empty text, in which no secret would be found either. A
// check that something is absent therefore needs another beside it that some expected text is
// present.
QString logText() {
    QFile file(platform::Storage::resolve(FileTarget::CurrentLogPath()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// A signed-in user, the shell, the softphone facade with a handler, and a clean opener.
class TelephonyTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::net::UrlOpener::setHandler([](const QUrl&) { return true; });
        platform::net::UrlOpener::clearOpened();
        // A static member, so without this a test would start with the number dialled by the one
        // before.
        Telephony::lastDialledNumber = QStringLiteral("");
        user = new User;
        user->setID(QStringLiteral("u-1"));
        // With a wait count of 2, a short number such as 2050 is dialled as 01632960000,,2050: the
        // auto attendant, one comma for each wait, then the number.
        user->setAutoAttendant(QStringLiteral("01632960000"));
        user->setWaitCount(2);
        // The phone's dialler reaches the voicemail through this number, the softphone through the
        // extension 7999. The retrieval extension differs from both, so a mix-up would show in the
        // number dialled.
        user->setVoicemailDDI(QStringLiteral("01632960999"));
        user->setVoicemailExtension(QStringLiteral("7999"));
        user->setMessageRetrievalExtension(QStringLiteral("7998"));
        User::setCurrentUser(user);
        softphone.handler = &handler;
        // Applies to calls that are given no mode of their own; a mode passed as an argument is
        // used instead.
        prefs().DiallingMode = DiallingModes::LocalDevice;
        prefs().SoftphoneEndpoint = QStringLiteral("4455");
    }
    void TearDown() override {
        User::setCurrentUser(nullptr);
        UserPreferences::setCurrentPrefs(nullptr);
        platform::net::UrlOpener::setHandler({});
        platform::net::UrlOpener::clearOpened();
        // Delivers the deletions queued with deleteLater() now rather than during a later test. It
        // comes last so that it also covers what the steps above may have queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    // Puts a new UserPreferences in place of the current one, so a test can change mailbox and
    // code between two calls. A null code leaves the code out of the dial string.
    void setVoicemail(const QString& box, const QString& code) {
        auto* serverPrefs = new UserPreferences;
        serverPrefs->setVoicemailBox(box);
        serverPrefs->setVoicemailCode(code);
        UserPreferences::setCurrentPrefs(serverPrefs);
    }
    // The labels keep the order of the prompt's items, so a position in this list is the index
    // that onReturn takes. A prompt that was never shown makes at() throw and fails the test.
    QStringList promptLabels(size_t index = 0) const {
        QStringList out;
        for (const QVariant& v : shell.prompts.at(index).items.value()) out << v.toString();
        return out;
    }

    // GoogleTest builds a new fixture for each test, so these records start empty and an index
    // such as alerts[0] counts from the start of that test.
    support::RecordingShell shell;
    support::RecordingSoftphone softphone;
    support::StubSipHandler handler;
    User* user = nullptr;
};

// An emergency number is dialled as it stands: no device prompt, no softphone, and no auto
// attendant prefix, which other short numbers get. The handler is not connected here, so a
// softphone attempt would show up as an alert.
TEST_F(TelephonyTest, EmergencyNumbersGoToThePhonesDiallerInEveryMode) {
    for (int mode : {DiallingModes::Prompt, DiallingModes::LocalDevice, DiallingModes::DeskPhone,
                     DiallingModes::SoftPhone, DiallingModes::Linkaro, 9}) {
        for (const QString& emergency : Telephony::emergencyNumbers()) {
            // The check below compares the whole list, so the address of the previous round has to
            // go first.
            platform::net::UrlOpener::clearOpened();
            Telephony::MakeCall(emergency, nullptr, mode);
            EXPECT_EQ(opened(), QStringList{QStringLiteral("tel:") + emergency}) << mode << " " << emergency.toStdString();
            EXPECT_EQ(Telephony::lastDialledNumber, emergency);
        }
    }
    EXPECT_TRUE(shell.prompts.empty());
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(softphone.calls.empty());
    // Pins the length of the list, since the loops above would still pass if a number were dropped
    // from it.
    EXPECT_EQ(Telephony::emergencyNumbers().size(), 13);
}

// Up to six characters count as an internal number and go behind the auto attendant; from seven on
// the number is dialled bare. Length is counted in characters, not digits.
TEST_F(TelephonyTest, PhonesDiallerPrefixesShortNumbersAndEncodesWhatATelAddressCannotCarry) {
    // One row is a number, the user's settings while it is dialled, the exact address expected,
    // and whether the alert about internal numbers appears.
    struct Case {
        QString number;
        QString autoAttendant;
        int waitCount;
        QString uri;
        bool alerted;
    };
    // Emergency numbers are matched whole: 1125, +112 and 112 after a space are ordinary short
    // numbers and get the prefix. A bare hash would start the fragment of the address and be lost
    // to the dialler, hence %23, while commas, stars and plus signs stay as they are.
    const std::vector<Case> cases{
        {"123456", "01632960000", 2, "tel:01632960000,,123456", false},  // six characters: internal
        {"1234567", "01632960000", 2, "tel:1234567", false},             // seven: dialled bare
        {"4321", "01632960000", 0, "tel:016329600004321", false},        // no pause at all
        {"4321", "", 2, "tel:4321", true},                               // no auto attendant
        {"1125", "0800", 1, "tel:0800,1125", false},                     // begins like 112: no emergency
        {"+112", "0800", 1, "tel:0800,+112", false},
        {" 112", "0800", 1, "tel:0800,%20112", false},
        {"01632960123#", "0800", 1, "tel:01632960123%23", false},        // the hash is dialled
        {"+44 20 7946 0000", "0800", 1, "tel:+44%2020%207946%200000", false},
        {"0800FLOWERS", "0800", 1, "tel:0800FLOWERS", false},
        {"01632960123,,4321#", "0800", 1, "tel:01632960123,,4321%23", false},
        {"*21*1234#", "0800", 1, "tel:*21*1234%23", false},
    };
    for (const Case& c : cases) {
        platform::net::UrlOpener::clearOpened();
        // Alerts are emptied for each row too, so the count and alerts[0] belong to this number
        // alone.
        shell.alerts.clear();
        user->setAutoAttendant(c.autoAttendant);
        user->setWaitCount(c.waitCount);
        Telephony::MakeCall(c.number);
        EXPECT_EQ(opened(), QStringList{c.uri}) << c.number.toStdString();
        // An assertion rather than an expectation, because alerts[0] is read next and must exist.
        ASSERT_EQ(shell.alerts.size(), c.alerted ? 1u : 0u) << c.number.toStdString();
        if (c.alerted) {
            // The missing auto attendant is reported but does not stop the call: the address check
            // above still expects tel:4321.
            EXPECT_EQ(shell.alerts[0].message, text("UnableToDialInternalNumber"));
            EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 5000);
        }
        // Redial keeps the number as it was given, without prefix, pauses or encoding.
        EXPECT_EQ(Telephony::lastDialledNumber, c.number);
    }
}

// Digits after a comma or semicolon may be a PIN or mailbox code, so the log may show just the
// part before them. Both routes are tried, the phone's dialler and the softphone, as each builds
// its own voicemail string from the code.
TEST_F(TelephonyTest, DialStringsAfterAPauseOrWaitNeverReachTheLog) {
    LogHelper::resetForTesting();
    Telephony::MakeCall(QStringLiteral("01632960123,,98765#"));
    Telephony::MakeCall(QStringLiteral("01632960123;48213#"));
    setVoicemail(QStringLiteral("4455"), QStringLiteral("90817"));
    Telephony::doCallVoicemail(DiallingModes::LocalDevice);
    // The next voicemail call passes no mode, so it takes this one from the preferences.
    prefs().DiallingMode = DiallingModes::SoftPhone;
    handler.connected = handler.ready = true;
    Telephony::doCallVoicemail();
    // Two numbers and one voicemail call went to the dialler and one to the softphone. This proves
    // the strings were really dialled before the log is searched for them.
    ASSERT_EQ(opened().size(), 3);
    ASSERT_EQ(softphone.calls.size(), 1u);
    const QString log = logText();
    // Shows that the log was written and read, without which the three checks below would prove
    // nothing.
    EXPECT_TRUE(log.contains(QStringLiteral("01632960123")));
    EXPECT_FALSE(log.contains(QStringLiteral("98765")));
    EXPECT_FALSE(log.contains(QStringLiteral("48213")));
    EXPECT_FALSE(log.contains(QStringLiteral("90817")));
    LogHelper::resetForTesting();
}

TEST_F(TelephonyTest, TheCallLineNamesTheNumberAndTheModeEachAsItself) {
    LogHelper::resetForTesting();
    Telephony::MakeCall(QStringLiteral("8001"), nullptr, DiallingModes::LocalDevice);
    Telephony::MakeCall(Telephony::emergencyNumbers().first(), nullptr, DiallingModes::LocalDevice);
    const QString log = logText();
    // The line break right after the mode makes this match an ordinary call alone; an emergency
    // call has its own ending, checked next.
    EXPECT_TRUE(log.contains(QStringLiteral("Telephony.MakeCall: 8001 mode %1\n").arg(DiallingModes::LocalDevice))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" mode %1 (emergency)\n").arg(DiallingModes::LocalDevice))) << log.toStdString();
    // Both calls passed a null contact, which must not turn up as a word in the line.
    for (const QString& line : log.split(QLatin1Char('\n')).filter(QStringLiteral("Telephony.MakeCall")))
        EXPECT_FALSE(line.contains(QStringLiteral("null"))) << line.toStdString();
    LogHelper::resetForTesting();
}

// Refusal is the same alert for a handler that is not connected, one that is connected but not
// ready, and none at all. Both flags have to be set before a call goes through.
TEST_F(TelephonyTest, SoftphoneModeNeedsAConnectedReadyHandler) {
    prefs().DiallingMode = DiallingModes::SoftPhone;
    // Owned by this test. It is deleted at the very end because the recorded call is compared with
    // its address.
    auto* contact = new ContactSummary;
    contact->setName(QStringLiteral("Sam Example"));

    Telephony::MakeCall(QStringLiteral("2040"), contact);  // not connected
    handler.connected = true;
    Telephony::MakeCall(QStringLiteral("2040"), contact);  // connected, not yet ready
    softphone.handler = nullptr;
    Telephony::MakeCall(QStringLiteral("2040"), contact);  // no handler at all
    ASSERT_EQ(shell.alerts.size(), 3u);
    for (const auto& a : shell.alerts) {
        EXPECT_EQ(a.message, text("SoftphoneNotConnected"));
        EXPECT_EQ(a.autoCloseDelayMs, 5000);
    }
    EXPECT_TRUE(softphone.calls.empty());

    softphone.handler = &handler;
    handler.ready = true;
    Telephony::MakeCall(QStringLiteral("2040"), contact);
    // The softphone gets 2040 without the auto attendant prefix that the phone's dialler would
    // add, and nothing to dial once the call is answered.
    ASSERT_EQ(softphone.calls.size(), 1u);
    EXPECT_EQ(softphone.calls[0].number, "2040");
    EXPECT_TRUE(softphone.calls[0].dialOnAnswer.isNull());
    EXPECT_EQ(softphone.calls[0].contact, contact);
    EXPECT_TRUE(opened().isEmpty());
    delete contact;
}

// Covers which entries the device prompt offers, in what order, and what each answer does. An
// entry can be listed and still be refused when chosen.
TEST_F(TelephonyTest, DevicePromptListsThePhoneOwnNumbersDeskPhonesAndAConnectedSoftphone) {
    prefs().DiallingMode = DiallingModes::Prompt;
    Telephony::MakeCall(QStringLiteral("2040"));  // no numbers, softphone not connected
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(promptLabels(0), QStringList{text("DiallingModes_LocalDevice")});
    EXPECT_EQ(shell.prompts[0].message, text("ChooseCallingDevice"));
    EXPECT_TRUE(shell.prompts[0].title.isEmpty());

    // Mobile and home numbers become Linkaro entries, and the desk number marked as primary
    // extension a desk phone entry. The second desk number has no device type and 9999 has an
    // unlisted destination type, so neither appears. Labels use the display number, as in 07700
    // 900001.
    user->setNumbers({number("07700900001", DestinationTypes::Mobile, 0, "07700 900001"),
                      number("07700900002", DestinationTypes::Mobile2, 0, "07700 900002"),
                      number("2040", DestinationTypes::Desk, UserDeviceTypes::PrimaryExtension),
                      number("2041", DestinationTypes::Desk2), number("01632960555", DestinationTypes::Home),
                      number("9999", 3000)});
    handler.connected = true;  // readiness is not needed for the entry
    Telephony::MakeCall(QStringLiteral("2050"));
    ASSERT_EQ(shell.prompts.size(), 2u);
    const QString dash = QStringLiteral(" - ");
    // Six entries, index 0 to 5: the phone's dialler comes first and the softphone, labelled with
    // its endpoint, last. The answers given below rely on these positions.
    EXPECT_EQ(promptLabels(1), (QStringList{text("DiallingModes_LocalDevice"),
                                            text("DiallingModes_Linkaro") + dash + "07700 900001",
                                            text("DiallingModes_Linkaro") + dash + "07700 900002",
                                            text("DiallingModes_DeskPhone") + dash + "2040",
                                            text("DiallingModes_Linkaro") + dash + "01632960555",
                                            text("DiallingModes_SoftPhone") + dash + "4455"}));
    EXPECT_TRUE(opened().isEmpty());
    // The number is remembered when the prompt opens, before a device is chosen.
    EXPECT_EQ(Telephony::lastDialledNumber, "2050");

    // The softphone entry chosen before registration finished is refused with the alert.
    shell.prompts[1].onReturn(5, QString());
    // Connected was enough to be listed, but placing the call also needs ready, which is still
    // false here.
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].message, text("SoftphoneNotConnected"));
    // The phone's dialler dials the number given, with the prefix of a short number.
    shell.prompts[1].onReturn(0, QString());
    EXPECT_EQ(opened(), QStringList{"tel:01632960000,,2050"});
    // An answer out of range (a prompt that could not be shown) dials nothing.
    shell.prompts[1].onReturn(-1, QString());
    shell.prompts[1].onReturn(6, QString());
    // Still the single address from answer 0. The highest valid index is 5, so 6 is just past the
    // end.
    EXPECT_EQ(opened().size(), 1);
}

// The contact has an outside number and an extension. The softphone dials the extension 2077
// although 01632960777 was asked for, while the phone's dialler dials 01632960777.
TEST_F(TelephonyTest, TheChosenDeviceDialsTheContactsNumberThatSuitsIt) {
    prefs().DiallingMode = DiallingModes::Prompt;
    handler.connected = handler.ready = true;
    auto* contact = new ContactSummary;
    contact->setName(QStringLiteral("Robin Example"));
    contact->setNumbers({number("01632960777", DestinationTypes::DirectDial),
                         number("2077", DestinationTypes::Desk, UserDeviceTypes::PrimaryExtension)});
    Telephony::MakeCall(QStringLiteral("01632960777"), contact);
    ASSERT_EQ(shell.prompts.size(), 1u);
    // The user has no numbers of their own in this test, so the softphone is at index 1.
    ASSERT_EQ(promptLabels().size(), 2);  // the phone's dialler, the softphone

    shell.prompts[0].onReturn(1, QString());
    ASSERT_EQ(softphone.calls.size(), 1u);
    EXPECT_EQ(softphone.calls[0].number, "2077");
    EXPECT_EQ(softphone.calls[0].contact, contact);
    shell.prompts[0].onReturn(0, QString());
    EXPECT_EQ(opened(), QStringList{"tel:01632960777"});

    // A contact gone before the answer: the number first given is dialled.
    Telephony::MakeCall(QStringLiteral("2077"), contact);
    // Deleted while the second prompt is still open, so the answer below arrives after the contact
    // has gone.
    delete contact;
    shell.prompts[1].onReturn(1, QString());
    ASSERT_EQ(softphone.calls.size(), 2u);
    EXPECT_EQ(softphone.calls[1].number, "2077");
    // The call carries a null contact rather than a pointer to the deleted one.
    EXPECT_TRUE(softphone.calls[1].contact.isNull());

    // Dismissing dials nothing, though the number is remembered for redial.
    Telephony::MakeCall(QStringLiteral("2099"));
    // The third prompt is never answered, so the two counts below stay where the earlier answers
    // left them.
    EXPECT_EQ(Telephony::lastDialledNumber, "2099");
    EXPECT_EQ(softphone.calls.size(), 2u);
    EXPECT_EQ(opened().size(), 1);
}

// Two prompts are open with different lists. Index 1 is the softphone in the first and the
// call-back to the mobile in the second, so answering the first with 1 must reach the softphone
// with 2040, whatever was offered since.
TEST_F(TelephonyTest, AnAnswerIsReadAgainstItsOwnPromptsChoices) {
    prefs().DiallingMode = DiallingModes::Prompt;
    handler.connected = handler.ready = true;
    Telephony::MakeCall(QStringLiteral("2040"));  // dialler, softphone
    user->setNumbers({number("07700900001", DestinationTypes::Mobile)});
    Telephony::MakeCall(QStringLiteral("2041"));  // dialler, call-back, softphone
    shell.prompts[0].onReturn(1, QString());
    ASSERT_EQ(softphone.calls.size(), 1u);
    EXPECT_EQ(softphone.calls[0].number, "2040");
}

TEST_F(TelephonyTest, CallWithoutANumberSaysSoAndOtherwiseUsesTheModes) {
    Telephony::Call(nullptr);
    auto* empty = number(QString(), 0);
    Telephony::Call(empty);
    // A null contact number and one with empty text each raise an alert. The assertion keeps
    // alerts[1] in range.
    ASSERT_EQ(shell.alerts.size(), 2u);
    EXPECT_EQ(shell.alerts[1].message, text("NothingToDial"));
    EXPECT_EQ(shell.alerts[1].autoCloseDelayMs, 5000);
    // Eleven digits, so no prefix is added, and SetUp's mode sends it to the phone's dialler.
    auto* n = number("01632960321", DestinationTypes::DirectDial);
    Telephony::Call(n);
    EXPECT_EQ(opened(), QStringList{"tel:01632960321"});
    EXPECT_EQ(Telephony::lastDialledNumber, "01632960321");
    delete empty;
    delete n;
}

// The phone's dialler gets one string: the voicemail number, the mailbox and the code, with pauses
// between them and a closing hash. The softphone calls the extension and keeps mailbox and code to
// dial once answered.
TEST_F(TelephonyTest, VoicemailThroughThePhonesDiallerAndTheSoftphone) {
    setVoicemail(QStringLiteral("4455"), QStringLiteral("2468"));
    // A value the voicemail call would visibly overwrite if it recorded its own number for redial.
    Telephony::lastDialledNumber = QStringLiteral("2040");
    Telephony::doCallVoicemail(DiallingModes::LocalDevice);
    EXPECT_EQ(opened(), QStringList{"tel:01632960999,,4455,,2468%23"});
    EXPECT_EQ(Telephony::lastDialledNumber, "2040");  // voicemail through the dialler leaves it

    // Any mode outside the table is the phone's dialler for the voicemail.
    setVoicemail(QStringLiteral("4455"), QString());
    platform::net::UrlOpener::clearOpened();
    Telephony::doCallVoicemail(7);
    EXPECT_EQ(opened(), QStringList{"tel:01632960999,,4455"});

    handler.connected = true;  // readiness is not needed here
    setVoicemail(QStringLiteral("4455"), QStringLiteral("2468"));
    Telephony::doCallVoicemail(DiallingModes::SoftPhone);
    setVoicemail(QStringLiteral("4455"), QString());
    Telephony::doCallVoicemail(DiallingModes::SoftPhone);
    ASSERT_EQ(softphone.calls.size(), 2u);
    EXPECT_EQ(softphone.calls[0].number, "7999");
    // A star, the mailbox, a comma, then the code and a hash. Without a code, comma and hash go
    // too, leaving *4455 in the second call.
    EXPECT_EQ(softphone.calls[0].dialOnAnswer, "*4455,2468#");
    EXPECT_EQ(softphone.calls[0].contactName, text("Voicemail"));
    EXPECT_EQ(softphone.calls[1].dialOnAnswer, "*4455");

    handler.connected = false;
    Telephony::doCallVoicemail(DiallingModes::SoftPhone);
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].message, text("SoftphoneNotConnected"));
    // The refused third attempt adds no call to the two before it.
    EXPECT_EQ(softphone.calls.size(), 2u);
}

// Takes the settings away one at a time to show which of them each route needs and which alert
// names the one missing.
TEST_F(TelephonyTest, VoicemailFindsTheMailboxOrSaysWhatIsMissing) {
    // No mailbox: the primary extension's number stands in, the last such one.
    user->setNumbers({number("2040", DestinationTypes::Desk, UserDeviceTypes::PrimaryExtension),
                      number("2050", DestinationTypes::Desk2, UserDeviceTypes::PrimaryExtension)});
    Telephony::doCallVoicemail(DiallingModes::LocalDevice);
    EXPECT_EQ(opened(), QStringList{"tel:01632960999,,2050"});

    // With no mailbox set and no primary extension to replace it, there is nothing to ask the
    // voicemail for, so no call is made.
    user->setNumbers({});
    Telephony::doCallVoicemail(DiallingModes::LocalDevice);
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].message, text("MailboxNotFound"));
    // A delay of 0 here, where the other voicemail alerts in this test and the next checks carry
    // 5000.
    EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 0);

    setVoicemail(QStringLiteral("4455"), QString());
    // The softphone route needs this extension. The handler is connected below so that the alert
    // about the connection cannot be the one shown.
    user->setVoicemailExtension(QString());
    handler.connected = true;
    Telephony::doCallVoicemail(DiallingModes::SoftPhone);
    ASSERT_EQ(shell.alerts.size(), 2u);
    EXPECT_EQ(shell.alerts[1].message, text("VoicemailConfigError"));
    EXPECT_EQ(shell.alerts[1].autoCloseDelayMs, 5000);

    // Matters to the phone's dialler, which has no other number for reaching the voicemail.
    user->setVoicemailDDI(QString());
    Telephony::doCallVoicemail(DiallingModes::LocalDevice);
    ASSERT_EQ(shell.alerts.size(), 3u);
    EXPECT_EQ(shell.alerts[2].message, text("MissingVoicemailDDI"));
    // One address in all, from the first call that found a mailbox; the later attempts opened
    // nothing.
    EXPECT_EQ(opened().size(), 1);
    EXPECT_TRUE(softphone.calls.empty());

    User::setCurrentUser(nullptr);  // nobody signed in: nothing at all
    Telephony::doCallVoicemail(DiallingModes::LocalDevice);
    EXPECT_EQ(shell.alerts.size(), 3u);
}

// Opens two voicemail prompts before answering either, then sends one to the phone's dialler and
// the other to the softphone. Each result matches that of passing the mode directly.
TEST_F(TelephonyTest, VoicemailInThePromptModeAsksForTheDeviceThenCallsThroughIt) {
    setVoicemail(QStringLiteral("4455"), QStringLiteral("2468"));
    prefs().DiallingMode = DiallingModes::Prompt;
    handler.connected = true;
    Telephony::doCallVoicemail();
    Telephony::doCallVoicemail();
    ASSERT_EQ(shell.prompts.size(), 2u);
    shell.prompts[0].onReturn(0, QString());
    EXPECT_EQ(opened(), QStringList{"tel:01632960999,,4455,,2468%23"});
    shell.prompts[1].onReturn(1, QString());
    ASSERT_EQ(softphone.calls.size(), 1u);
    EXPECT_EQ(softphone.calls[0].number, "7999");
    EXPECT_EQ(softphone.calls[0].dialOnAnswer, "*4455,2468#");
}

// Nothing is dialled until the confirmation is accepted. Its wording depends on the user's
// voicemails: one question when there are none, another when a box holds messages.
TEST_F(TelephonyTest, PromptCallVoicemailAsksThenCallsInThePreferredMode) {
    setVoicemail(QStringLiteral("4455"), QString());
    Telephony::PromptCallVoicemail();
    ASSERT_EQ(shell.confirms.size(), 1u);
    EXPECT_EQ(shell.confirms[0].message, text("DialMailboxPrompt"));
    EXPECT_TRUE(opened().isEmpty());
    shell.confirms[0].onConfirm();
    EXPECT_EQ(opened(), QStringList{"tel:01632960999,,4455"});

    // A box with a count of 2 is enough to switch the question to retrieving messages.
    Voicemail box;
    box.Count = 2;
    user->setVoicemails({box});
    Telephony::PromptCallVoicemail();
    ASSERT_EQ(shell.confirms.size(), 2u);
    EXPECT_EQ(shell.confirms[1].message, text("RetrieveMessagesPrompt"));

    User::setCurrentUser(nullptr);
    Telephony::PromptCallVoicemail();
    // With nobody signed in no question is asked, so the count stays at two.
    EXPECT_EQ(shell.confirms.size(), 2u);
}

// With a dialler installed, ordinary and voicemail calls go to it and no tel address is opened.
// The voicemail question is still put by the shell first, and the dialler is called once it is
// confirmed.
TEST_F(TelephonyTest, AnInstalledDiallerTakesTheCallsInstead) {
    // Creating the object is all it takes to install it. Being local, it is gone again before
    // TearDown runs.
    support::RecordingDialler dialler;
    auto* n = number("01632960321", DestinationTypes::DirectDial);
    Telephony::Call(n);
    setVoicemail(QStringLiteral("4455"), QString());
    Telephony::PromptCallVoicemail();
    shell.confirms.at(0).onConfirm();
    ASSERT_EQ(dialler.calls.size(), 1);
    EXPECT_EQ(dialler.calls[0].Number, "01632960321");
    EXPECT_EQ(dialler.voicemailCalls, 1);
    EXPECT_TRUE(opened().isEmpty());
    delete n;
}

} // namespace
