/*
 * Drives a button through simulated presses on a controllable clock and compares the order of
 * "hold" and "click" events it raises. The listeners append to one shared list, so each check sees
 * both which events came and in what sequence. The fixture makes the button, listen() attaches the
 * recorders, and press() advances the clock between mouse down and mouse up. Listeners must be
 * attached before the press they are to observe.
 */
#include "ComponentTestSupport.h"
#include "components/ExtendedButton.h"
#include "platform/ui/MouseEvent.h"

using namespace components_test;
using platform::Clock;

namespace {

struct Hold {
    const char* name;
    int heldMs;
    bool listening;  // something listens for "pressAndHold"
    // Matters only when a hold was raised: the row without a hold listener sets it and still gets
    // its click.
    bool cancelsClick;
    QStringList heard;
};

class ExtendedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        button = std::make_unique<ExtendedButton>(QStringLiteral("Del"));
        button->resize(120, 90);
        button->show();
        Clock::settle();
    }
    void listen(bool pressAndHold) {
        if (pressAndHold)
            button->addEventListener(ExtendedButton::PRESS_AND_HOLD, [this](platform::Event&) { heard.append(QStringLiteral("hold")); });
        // The screen attaches its click handler after the button was made.
        button->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { heard.append(QStringLiteral("click")); });
    }
    // The default release point is the centre of the 120 by 90 button. Another point lets a test
    // let go outside it.
    void press(int heldMs, QPoint releaseAt = QPoint(60, 45)) {
        QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(60, 45));
        Clock::advance(heldMs);
        QTest::mouseRelease(button.get(), Qt::LeftButton, {}, releaseAt);
    }

    std::unique_ptr<ExtendedButton> button;
    QStringList heard;
};

TEST_F(ExtendedButtonTest, AHeldPressRaisesPressAndHoldAfterOneSecondAndSwallowsItsClick) {
    const Hold table[] = {
        {"released after 999 ms", 999, true, true, {QStringLiteral("click")}},
        {"held for 1000 ms", 1000, true, true, {QStringLiteral("hold")}},
        {"held for 5 s: raised once", 5000, true, true, {QStringLiteral("hold")}},
        {"nobody listens for the hold", 2000, false, true, {QStringLiteral("click")}},
        {"the hold keeps the click", 1000, true, false, {QStringLiteral("hold"), QStringLiteral("click")}},
    };
    for (const Hold& h : table) {
        SCOPED_TRACE(h.name);
        // Runs again for each row, replacing the button. Otherwise the listeners of earlier rows
        // would pile up and one click would be recorded several times.
        SetUp();
        heard.clear();
        button->setPressAndHoldCancelsClick(h.cancelsClick);
        listen(h.listening);
        press(h.heldMs);
        EXPECT_EQ(heard, h.heard);
    }
}

TEST_F(ExtendedButtonTest, TheHoldIsRaisedWhileTheFingerIsStillDownAndOnlyThatPressesClickIsSwallowed) {
    listen(true);
    QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(60, 45));
    Clock::advance(1000);
    EXPECT_EQ(heard, QStringList{QStringLiteral("hold")});
    QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(60, 45));
    EXPECT_EQ(heard, QStringList{QStringLiteral("hold")});

    heard.clear();
    press(100);
    EXPECT_EQ(heard, QStringList{QStringLiteral("click")}) << "the next short press clicks again";
}

TEST_F(ExtendedButtonTest, ReleasingBesideTheButtonCancelsThePendingHold) {
    listen(true);
    // x = 400 lies outside the 120 wide button. The further 2000 ms would bring out a hold timer
    // left running after the release.
    press(500, QPoint(400, 45));
    Clock::advance(2000);
    EXPECT_TRUE(heard.isEmpty());

    // A new press starts the second afresh.
    QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(60, 45));
    // The first press ends at 600 ms and clicks. The second is also at 600 when checked, and 400
    // more complete its own 1000.
    Clock::advance(600);
    QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(60, 45));
    QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(60, 45));
    Clock::advance(600);
    EXPECT_EQ(heard, QStringList{QStringLiteral("click")}) << "1200 ms over two presses is no hold";
    Clock::advance(400);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("click"), QStringLiteral("hold")}));
    QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(60, 45));
}

} // namespace
