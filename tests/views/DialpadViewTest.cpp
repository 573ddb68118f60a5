/*
 * Drives the dial pad with taps, holds and key presses, and compares the number it builds with the
 * commands recorded in `gateway.commands`. The pad is opened on its own, over a live call, during
 * a transfer and with opening data, since each changes what a key or the call control does. The
 * helpers set up a call and read the tones back. Recorded commands pile up during a test, so they
 * are cleared before a step whose commands are checked exactly.
 */
#include "CallScreensFixture.h"

#include "Telephony.h"
#include "components/ExtendedButton.h"
#include "platform/ui/Label.h"
#include "skins/KeypadButtonSkin.h"
#include "util/ReturnView.h"
#include "views/ContactsView.h"
#include "views/DialpadView.h"

namespace {

class Dialpad : public CallScreensFixture {
protected:
    // Takes a call from ringing to IN_CALL. The state is reported separately after the answer, as
    // the tests do for each later change of state.
    void inCall(const QString& id) {
        incoming(id, QStringLiteral("01632960123"));
        handler->answer(id);
        report(id, CallState::IN_CALL);
        // Drops whatever the set-up sent, so a later exact check such as "Hold c1" sees only the
        // commands of the step under test.
        gateway.commands.clear();
    }
    // The delete control stands under the right-hand column of keys, whatever else the row holds.
    static void expectDeleteUnderTheRightKeys(DialpadView* pad) {
        // Positions are read only once pending layout has run. An ASSERT here ends this helper,
        // not the test that called it.
        settle();
        const QWidget* key = pad->keypad().at(2);
        const QWidget* del = pad->btnDeleteHold();
        ASSERT_TRUE(del->isVisible());
        // Both centres are mapped into the pad's coordinates, because the key and the control need
        // not share a parent. Index 2 is the third key of the top row.
        EXPECT_EQ(key->mapTo(pad, key->rect().center()).x(), del->mapTo(pad, del->rect().center()).x());
    }
    // Keeps only SendDigits commands, in the order sent, with the first argument of each as the
    // tone. Other commands in the record do not disturb the comparison.
    QStringList digitsSent() const {
        QStringList out;
        for (const auto& c : gateway.commands)
            if (c.method == u"SendDigits") out << c.args.value(0).toString();
        return out;
    }
};

TEST_F(Dialpad, KeysEnterTheirLabelsTheHoldKeyItsTooltipAndTheDeleteControlsShortenOrClear) {
    DialpadView* pad = open();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->title(), text("Dialpad"));
    expectDeleteUnderTheRightKeys(pad);
    ASSERT_EQ(pad->keypad().size(), 12);
    // The keys wear the keypad skin: the tooltip under the label, in upper case.
    auto* two = qobject_cast<KeypadButtonSkin*>(pad->keypad().at(1)->skin());
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->secondaryLabelDisplay()->text(), QStringLiteral("ABC"));
    press(pad, QStringLiteral("201*#"));
    EXPECT_EQ(pad->number(), QStringLiteral("201*#"));
    hold(pad->keypad().at(DialpadView::HOLD_KEY_INDEX));
    EXPECT_EQ(pad->number(), QStringLiteral("201*#+"));  // the tooltip, and the release adds no "0"
    tap(pad->btnDelete());
    EXPECT_EQ(pad->number(), QStringLiteral("201*#"));
    // A tap on this control removes one character, as the plain delete does; only a hold clears
    // the rest. The number goes "201*#", "201*", then empty.
    tap(pad->btnDeleteHold());
    EXPECT_EQ(pad->number(), QStringLiteral("201*"));
    hold(pad->btnDeleteHold());
    EXPECT_EQ(pad->number(), QString());
    // Deleting from an empty number must change nothing.
    tap(pad->btnDelete());
    EXPECT_EQ(pad->number(), QString());
    // Without a call the keys only build the number, so no tone or other command may have gone
    // out.
    EXPECT_TRUE(gateway.commands.isEmpty());
}

TEST_F(Dialpad, CallDialsThroughTheModeClearsAndRestsThenAnEmptyPressRecallsTheLastNumber) {
    // The last number is static and outlives a test. It is emptied so that the first press of the
    // call control finds nothing to recall.
    Telephony::lastDialledNumber = QString();
    DialpadView* pad = open();
    tap(pad->btnCall());
    EXPECT_EQ(pad->number(), QString());
    EXPECT_TRUE(gateway.commands.isEmpty());
    press(pad, QStringLiteral("201"));
    tap(pad->btnCall());
    EXPECT_EQ(sent(), QStringList{QStringLiteral("Call 201")});
    EXPECT_EQ(pad->number(), QString());
    EXPECT_FALSE(pad->btnCall()->isEnabled());
    // Checks both sides of the limit: 10 ms before it the control still rests, and at the limit it
    // is enabled again.
    advance(DialpadView::CALL_REENABLE_MILLISECONDS - 10);
    EXPECT_FALSE(pad->btnCall()->isEnabled());
    advance(10);
    EXPECT_TRUE(pad->btnCall()->isEnabled());
    // The placed call goes away; a new dial pad recalls the number, then dials it.
    handler->stopCallAndForget(QString::fromLatin1(SIPCallHandler::NEW_CALL_ID), CallState::CANCELLED);
    settle();
    gateway.commands.clear();
    pad = open();
    // With an empty number the first press only fills in the recalled 201 and sends nothing. It
    // takes a second press to dial.
    tap(pad->btnCall());
    EXPECT_EQ(pad->number(), QStringLiteral("201"));
    EXPECT_TRUE(gateway.commands.isEmpty());
    tap(pad->btnCall());
    EXPECT_EQ(sent(), QStringList{QStringLiteral("Call 201")});
}

TEST_F(Dialpad, InACallEachPressSendsOneToneInOrderAndAHeldCallTakesNone) {
    inCall(QStringLiteral("c1"));
    // Opens the pad by the call screen's own route, so the view is then taken from the top of the
    // softphone tab.
    callScreen()->openDialpad();
    settle();
    auto* pad = qobject_cast<DialpadView*>(main->tabSoftphoneCall()->activeView());
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->btnCall()->isVisible());
    expectDeleteUnderTheRightKeys(pad);
    press(pad, QStringLiteral("123#*9"));
    hold(pad->keypad().at(DialpadView::HOLD_KEY_INDEX));
    // Six presses and one hold give seven tones. The hold sends "+" alone, with no "0" before or
    // after it.
    EXPECT_EQ(digitsSent(), (QStringList{"1", "2", "3", "#", "*", "9", "+"}));
    EXPECT_EQ(pad->number(), QStringLiteral("123#*9+"));
    EXPECT_EQ(pad->lblInfo()->text(), QStringLiteral("Tones go to 01632960123"));
    // A fast burst: every press is a tone, none lost, none merged.
    gateway.commands.clear();
    // Calls the handler directly without settling between presses. The digits run 0 to 9 four
    // times, so a lost, merged or swapped tone shows as a mismatch at its index.
    for (int i = 0; i < 40; ++i) pad->btnKeypad_clickHandler(QString::number(i % 10));
    // The size must be asserted first, since reading past the end of the list below would be
    // invalid.
    ASSERT_EQ(digitsSent().size(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(digitsSent().at(i), QString::number(i % 10));
    // Any call event clears the number; held, the key only types and the call control is back.
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    EXPECT_EQ(pad->number(), QString());
    EXPECT_TRUE(pad->btnCall()->isVisible());
    gateway.commands.clear();
    press(pad, QStringLiteral("5"));
    EXPECT_EQ(pad->number(), QStringLiteral("5"));
    EXPECT_TRUE(digitsSent().isEmpty());
}

TEST_F(Dialpad, ATransferTakesTheTypedNumberThroughTheSoftphoneAndReturnsToTheCallScreen) {
    inCall(QStringLiteral("c1"));
    // A marker value: the transfer dials 2050 and must leave this number as it was, unlike an
    // ordinary call, whose number is recalled later.
    Telephony::lastDialledNumber = QStringLiteral("999");
    prefs().DiallingMode = DiallingModes::LocalDevice;  // the enquiry goes by the softphone anyway
    tap(callScreen()->btnTransfer());
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    EXPECT_EQ(sent(), QStringList{QStringLiteral("Hold c1")});
    // The tap only asked for the hold; the call counts as held once this state is reported.
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    gateway.commands.clear();
    DialpadView* pad = open({}, main->tabContacts());
    EXPECT_FALSE(pad->btnCall()->isVisible());
    EXPECT_TRUE(pad->btnTransfer()->isVisible());
    expectDeleteUnderTheRightKeys(pad);
    tap(pad->btnTransfer());  // nothing typed: nothing happens
    EXPECT_TRUE(gateway.commands.isEmpty());
    press(pad, QStringLiteral("2050"));
    tap(pad->btnTransfer());
    EXPECT_TRUE(sent().contains(QStringLiteral("Call 2050"))) << sent().join(u',').toStdString();
    EXPECT_TRUE(topIs<SoftphoneCallView>(main->tabSoftphoneCall()));
    EXPECT_EQ(Telephony::lastDialledNumber, QStringLiteral("999"));
}

TEST_F(Dialpad, DataStartsTheNumberAndBackReturnsToTheOpeningTab) {
    DialpadView* pad = open(QStringLiteral("55"), main->tabContacts());
    EXPECT_EQ(pad->number(), QStringLiteral("55"));
    press(pad, QStringLiteral("7"));
    tap(pad->btnBack());
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    EXPECT_TRUE(topIs<SoftphoneCallView>(main->tabSoftphoneCall()));
    // A ReturnView passed as data is not a number, so the pad starts empty, whereas the string
    // "55" above became its first digits.
    pad = open(QVariant::fromValue(ReturnView(QStringLiteral("SoftphoneCallView"))), main->tabSoftphoneCall());
    EXPECT_EQ(pad->number(), QString());
}

TEST_F(Dialpad, ALongNumberKeepsItsLastDigitsInViewInsideTheScreen) {
    DialpadView* pad = open();
    // The last press is 399 % 10 = 9, so the full number ends in 6789. The label must drop digits
    // from the front, while number() still holds all 400.
    for (int i = 0; i < 400; ++i) pad->btnKeypad_clickHandler(QString::number(i % 10));
    settle();
    EXPECT_EQ(pad->number().size(), 400);
    const QString shown = pad->lblDial()->text();
    EXPECT_LT(shown.size(), 400);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("6789"))) << shown.toStdString();
    // The shown text has already been shortened to fit, so the label itself has nothing left to
    // cut off.
    EXPECT_FALSE(pad->lblDial()->isTruncated());
    EXPECT_LE(pad->lblDial()->geometry().right(), pad->width());
    EXPECT_TRUE(pad->btnCall()->isVisible());
}

} // namespace
