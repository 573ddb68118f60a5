/*
 * Checks how a style sheet's declarations reach components and skins. The fixture loads one sheet
 * into the shared style manager, in which cornerRadius is set by type, by subclass, by style name
 * and by both together, each with its own value, so a number read back tells which rule won. The
 * tests then cover inheritance from parents, parsing, broken sheets, skins chosen by the sheet,
 * and the tinting of skin colours.
 */
#include "UiTestSupport.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonSkin.h"
#include "platform/ui/Label.h"
#include "platform/ui/Skin.h"
#include "platform/ui/StyleManager.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class FlatButton : public Button {
    Q_OBJECT
};

// A skin that records the state it was shown in and the style it read at layout time.
class RecordingSkin : public ButtonSkin {
    Q_OBJECT
public:
    // Static because the button creates its skin through a registered factory, so the test has no
    // skin object to ask beforehand. They outlast a test and must be cleared before use.
    static inline QStringList states;
    static inline QList<double> radii;

protected:
    void stateChanged(const QString& oldState, const QString& newState) override {
        states << newState;
        ButtonSkin::stateChanged(oldState, newState);
    }
    void updateDisplayList(int width, int height) override {
        // The -1 would show in the list if the skin found no cornerRadius at layout time.
        radii << hostComponent()->styleNumber(QStringLiteral("cornerRadius"), -1);
        ButtonSkin::updateDisplayList(width, height);
    }
};

class StyleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager is one instance shared by all tests, so TearDown clears it again. If the
        // sheet fails to load, the ASSERT here keeps the test body from running.
        ASSERT_TRUE(StyleManager::instance().loadStyleSheet(QStringLiteral(R"css(
            /* the application's sheet */
            global { fontSize: 20; }
            s|Button { color: #112233; cornerRadius: 4; paddingLeft: 10; }
            FlatButton { cornerRadius: 6; }
            .popup { backgroundAlpha: 0.5; cornerRadius: 8; }
            FlatButton.popup { cornerRadius: 12; }
            Label, .caption { fontWeight: bold; }
            .keypad { skinClass: ClassReference("skins.RecordingSkin"); label: "7"; }
        )css")));
    }
    void TearDown() override { StyleManager::instance().clear(); }
};

TEST_F(StyleManagerTest, StylesAreReadByTypeAndNameInOrderOfPrecedence) {
    Button plain;
    FlatButton flat;
    FlatButton popupFlat;
    popupFlat.setStyleName(QStringLiteral("popup"));
    Button popupPlain;
    popupPlain.setStyleName(QStringLiteral("popup"));

    EXPECT_EQ(plain.styleNumber(QStringLiteral("cornerRadius")), 4);
    EXPECT_EQ(flat.styleNumber(QStringLiteral("cornerRadius")), 6) << "a subclass declaration beats the base class";
    EXPECT_EQ(flat.styleColor(QStringLiteral("color")), QColor(0x112233)) << "base class declarations apply to subclasses";
    EXPECT_EQ(popupPlain.styleNumber(QStringLiteral("cornerRadius")), 8) << "a style name beats the type";
    EXPECT_EQ(popupFlat.styleNumber(QStringLiteral("cornerRadius")), 12) << "type and name together beat either";
    EXPECT_DOUBLE_EQ(popupFlat.styleNumber(QStringLiteral("backgroundAlpha")), 0.5);
    // The sheet sets no paddingTop, so this 12 can't come from it.
    EXPECT_EQ(plain.styleNumber(QStringLiteral("paddingTop")), 12) << "the toolkit's defaults lie underneath";
    popupFlat.setStyle(QStringLiteral("cornerRadius"), 1);
    EXPECT_EQ(popupFlat.styleNumber(QStringLiteral("cornerRadius")), 1) << "inline beats the sheet";
    // An invalid QVariant removes the inline value, and the sheet's 12 shows again.
    popupFlat.setStyle(QStringLiteral("cornerRadius"), QVariant());
    EXPECT_EQ(popupFlat.styleNumber(QStringLiteral("cornerRadius")), 12);
    EXPECT_FALSE(plain.hasStyle(QStringLiteral("noSuchStyle")));
}

TEST_F(StyleManagerTest, TextStylesInheritFromTheNearestComponentAndOthersDoNot) {
    UIComponent box;
    box.setStyle(QStringLiteral("fontSize"), 33);
    box.setStyle(QStringLiteral("paddingLeft"), 99);
    auto* inner = new QWidget(&box);  // a plain widget between them passes styles through
    auto* label = new Label(inner);
    // The nearest value wins: 33 from the box beats the 20 of the global rule. paddingLeft is set
    // on the same box but is not a text style, so it stops there.
    EXPECT_EQ(label->styleNumber(QStringLiteral("fontSize")), 33);
    EXPECT_FALSE(label->hasStyle(QStringLiteral("paddingLeft")));
    EXPECT_EQ(label->styleString(QStringLiteral("fontWeight")), QStringLiteral("bold"));
    Label alone;
    EXPECT_EQ(alone.styleNumber(QStringLiteral("fontSize")), 20) << "global at the root";
    EXPECT_EQ(alone.styleFont().pixelSize(), 20) << "design pixels at scale 1";
}

TEST_F(StyleManagerTest, ValuesParseToTheirKinds) {
    EXPECT_EQ(StyleManager::parseValue(QStringLiteral("24")), QVariant(24.0));
    EXPECT_EQ(StyleManager::parseValue(QStringLiteral(" 0.85 ")), QVariant(0.85));
    EXPECT_EQ(StyleManager::parseValue(QStringLiteral("0xCCCCCC")).value<QColor>(), QColor(0xCCCCCC));
    // With eight digits alpha comes first: 80 is 128, then FF, 00, 00 for red, green and blue.
    EXPECT_EQ(StyleManager::parseValue(QStringLiteral("#80FF0000")).value<QColor>(), QColor(255, 0, 0, 128));
    EXPECT_EQ(StyleManager::parseValue(QStringLiteral("\"Open Sans\"")), QVariant(QStringLiteral("Open Sans")));
    EXPECT_EQ(StyleManager::parseValue(QStringLiteral("bold")), QVariant(QStringLiteral("bold")));
    EXPECT_EQ(StyleManager::parseValue(QStringLiteral("true")), QVariant(true));
    // Only the part after the last dot is kept, so "skins.RecordingSkin" in the sheet finds a
    // class registered as "RecordingSkin".
    EXPECT_EQ(StyleManager::parseValue(QStringLiteral("ClassReference('a.b.KeypadButtonSkin')")),
              QVariant(QStringLiteral("KeypadButtonSkin")));
}

TEST_F(StyleManagerTest, ABrokenSheetIsRefusedAndTheOldOneKept) {
    // The first sheet lacks its closing brace, the second has a property without a value. Had
    // either replaced the loaded sheet, the radius of 4 would be gone.
    EXPECT_FALSE(StyleManager::instance().loadStyleSheet(QStringLiteral("Button { color: #000000; ")));
    EXPECT_FALSE(StyleManager::instance().loadStyleSheet(QStringLiteral("Button { color }")));
    Button b;
    EXPECT_EQ(b.styleNumber(QStringLiteral("cornerRadius")), 4);
}

TEST_F(StyleManagerTest, SheetAssignsSkinsAndSkinsReadStylesAtLayoutTime) {
    // Registered before the button gets its style name, since the sheet then looks the class up by
    // this name.
    StyleManager::instance().registerSkinClass(QStringLiteral("RecordingSkin"), [] { return new RecordingSkin; });
    RecordingSkin::states.clear();
    RecordingSkin::radii.clear();
    FlatButton key;
    key.setStyleName(QStringLiteral("keypad"));
    key.resize(100, 100);
    key.show();
    ASSERT_NE(qobject_cast<RecordingSkin*>(key.skin()), nullptr);
    EXPECT_EQ(RecordingSkin::states.last(), QStringLiteral("up"));
    key.setEnabled(false);
    EXPECT_EQ(RecordingSkin::states.last(), QStringLiteral("disabled"));
    EXPECT_DOUBLE_EQ(key.skin()->alpha(), 0.5);

    // A changed sheet reaches the skin at its next layout.
    key.skin()->resize(50, 50);
    EXPECT_EQ(RecordingSkin::radii.last(), 6);
    StyleManager::instance().setStyle(QStringLiteral("FlatButton"), QStringLiteral("cornerRadius"), 20);
    Clock::settle();
    EXPECT_EQ(RecordingSkin::radii.last(), 20);

    // Without the style name the button goes back to its default skin.
    key.setStyleName(QString());
    EXPECT_EQ(qobject_cast<RecordingSkin*>(key.skin()), nullptr);
    EXPECT_NE(qobject_cast<ButtonSkin*>(key.skin()), nullptr);
}

TEST_F(StyleManagerTest, ChromeColourShiftsSkinColoursFromTheNeutralGrey) {
    Button b;
    b.setStyle(QStringLiteral("chromeColor"), QColor(0xDD, 0xCC, 0xBB));
    Skin* s = b.skin();
    // The tint adds the difference between the chrome colour and CC per channel: +17, 0 and -17
    // here. F0 is 240, and 240 + 17 = 257 is held at 255; 0 - 17 is held at 0.
    EXPECT_EQ(s->chromeTinted(QColor(0xCCCCCC)), QColor(0xDD, 0xCC, 0xBB));
    EXPECT_EQ(s->chromeTinted(QColor(0xF0, 0x10, 0x00)), QColor(0xFF, 0x10, 0x00));
    s->setChromeColorEnabled(false);
    EXPECT_EQ(s->chromeTinted(QColor(0xCCCCCC)), QColor(0xCCCCCC));
}

} // namespace

#include "StyleManagerTest.moc"
