/*
 * Checks a ConfigItem, a settings row with a caption and a control picked by its mode, on the edit
 * screen of the stage that StageFixture builds. addRow() gives the row its properties before it
 * joins the screen's layout, because the row arranges its parts once from mode and read-only, and
 * then lets pending work run. The tests go on to change properties or send key and mouse events,
 * and compare the parts with the row's value, checked state and click events. A second fixture
 * repeats this setup with the application's style sheet loaded, to compare colours and edges.
 */
#include "ComponentTestSupport.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/BoxLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/VerticalLayout.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>

using namespace components_test;

namespace {

// Rows on a screen of the stage, as a settings screen lays them out.
class ConfigItemTest : public StageFixture {
protected:
    // Mode and read-only have to be set before the row is added and shown;
    // ModeAndReadOnlyAreReadOnceAtCreation holds that later changes leave the parts as they are.
    // Rows added in one test stay on the same screen, one below the other.
    ConfigItem* addRow(int mode, bool readOnly = false, const QString& labelStyle = QString(), int maxChars = 0) {
        auto* row = new ConfigItem;
        row->setMode(mode);
        row->setIsReadOnly(readOnly);
        row->setLabelStyle(labelStyle);
        row->setMaxChars(maxChars);
        row->setLabel(QStringLiteral("Caption"));
        column()->addWidget(row);
        row->show();
        nextTurn();
        return row;
    }
    platform::BoxLayout* column() {
        // The first row of a test creates the layout and later rows share it. The cast below is
        // unchecked, so whatever layout the screen has must be a BoxLayout.
        if (!shell.screen->layout()) shell.screen->setLayout(new platform::VerticalLayout);
        return static_cast<platform::BoxLayout*>(shell.screen->layout());
    }
    // Asks for the part's own visibility within its parent, so the answer does not depend on
    // whether the screen around the row is showing.
    static bool shown(const QWidget* part) { return part->isVisibleTo(part->parentWidget()); }
    static int paddingTop(ConfigItem* row) { return static_cast<platform::BoxLayout*>(row->layout())->paddingTop(); }
};

// One case: the mode and read-only flag to build a row with, then what is expected of it. masked
// means the text box echoes as a password, and padding15 means a top padding of exactly 15; false
// there only says that it is some other value.
struct Arrangement {
    const char* name;
    int mode;
    bool readOnly;
    bool valueLabel, textBox, masked, toggle, chevron, border, padding15;
};

TEST_F(ConfigItemTest, EachModeShowsItsOwnControls) {
    const Arrangement table[] = {
        {"label", ConfigItemMode::Label, false, true, false, false, false, true, true, false},
        {"label, read only", ConfigItemMode::Label, true, true, false, false, false, false, false, false},
        {"toggle", ConfigItemMode::Toggle, false, false, false, false, true, false, true, true},
        {"toggle, read only", ConfigItemMode::Toggle, true, false, false, false, true, false, true, true},
        {"text box", ConfigItemMode::TextBox, false, false, true, false, false, false, true, true},
        {"password", ConfigItemMode::Password, false, false, true, true, false, false, true, true},
        {"button", ConfigItemMode::Button, false, true, false, false, false, false, true, false},
    };
    // Read-only takes the chevron and the border line from a label row but changes nothing in the
    // arrangement of a toggle row. A button row shows its value label as a label row does, yet has
    // no chevron.
    for (const Arrangement& a : table) {
        SCOPED_TRACE(a.name);
        ConfigItem* row = addRow(a.mode, a.readOnly);
        EXPECT_TRUE(shown(row->labelDisplay()));
        EXPECT_EQ(row->labelDisplay()->text(), QStringLiteral("Caption"));
        EXPECT_EQ(shown(row->valueDisplay()), a.valueLabel);
        EXPECT_EQ(shown(row->textDisplay()), a.textBox);
        // Comparing two bools checks both directions: a password row must mask, and the other rows
        // must not.
        EXPECT_EQ(row->textDisplay()->echoMode() == QLineEdit::Password, a.masked);
        EXPECT_EQ(shown(row->toggleDisplay()), a.toggle);
        EXPECT_EQ(shown(row->spacer()), a.toggle) << "the spacer goes with the toggle";
        EXPECT_EQ(shown(row->chevronIcon()), a.chevron);
        EXPECT_EQ(shown(row->borderLine()), a.border);
        EXPECT_EQ(paddingTop(row) == 15, a.padding15);
        EXPECT_EQ(row->styleName(), QStringLiteral("itemRow"));
        EXPECT_EQ(row->width(), shell.screen->width()) << "a row takes the full width";
        // No caption style was asked for here. A button row then fills in its own, while the other
        // modes leave it unset.
        EXPECT_EQ(row->labelStyle(), a.mode == ConfigItemMode::Button ? QStringLiteral("button") : QString());
    }
}

TEST_F(ConfigItemTest, ButtonRowKeepsAGivenCaptionStyleAndOwnStyleNamesStay) {
    ConfigItem* row = addRow(ConfigItemMode::Button, false, QStringLiteral("success"));
    EXPECT_EQ(row->labelStyle(), QStringLiteral("success"));
    EXPECT_EQ(row->labelDisplay()->styleName(), QStringLiteral("success"));

    // Built without addRow() because the style name has to be there before the row is set up. The
    // row takes itemRow only when it was given no name of its own.
    auto* styled = new ConfigItem;
    styled->setStyleName(QStringLiteral("itemRowHeader"));
    column()->addWidget(styled);
    nextTurn();
    EXPECT_EQ(styled->styleName(), QStringLiteral("itemRowHeader"));
}

TEST_F(ConfigItemTest, CaptionValueAndStylesFollowAtAnyTime) {
    ConfigItem* row = addRow(ConfigItemMode::Label);
    EXPECT_EQ(row->valueDisplay()->styleName(), QStringLiteral("secondaryInfo"));
    // These setters run on a finished row, and the parts are read with no turn in between, so each
    // change has to reach its label at once.
    row->setValue(QStringLiteral("Softphone"));
    row->setLabel(QStringLiteral("Make calls from"));
    row->setValueStyle(QStringLiteral("error"));
    row->setLabelStyle(QStringLiteral("success"));
    EXPECT_EQ(row->valueDisplay()->text(), QStringLiteral("Softphone"));
    EXPECT_EQ(row->labelDisplay()->text(), QStringLiteral("Make calls from"));
    EXPECT_EQ(row->valueDisplay()->styleName(), QStringLiteral("error"));
    EXPECT_EQ(row->labelDisplay()->styleName(), QStringLiteral("success"));
    // A number is taken as well as a string and is shown as its digits.
    row->setValue(8185);
    EXPECT_EQ(row->valueDisplay()->text(), QStringLiteral("8185"));

    ConfigItem* toggle = addRow(ConfigItemMode::Toggle);
    toggle->setIsChecked(true);
    EXPECT_TRUE(toggle->toggleDisplay()->selected());
}

TEST_F(ConfigItemTest, WhatTheUserEntersIsKeptInValueAndIsChecked) {
    ConfigItem* text = addRow(ConfigItemMode::TextBox);
    text->setValue(QStringLiteral("pbx"));
    EXPECT_EQ(text->textDisplay()->text(), QStringLiteral("pbx"));
    int valueChanges = 0;
    // Connected after setValue(), so the count covers typing alone.
    QObject::connect(text, &ConfigItem::valueChanged, [&] { ++valueChanges; });
    // Focus leaves the caret behind "pbx", so the typed characters are appended to it.
    text->textDisplay()->setFocus();
    QTest::keyClicks(text->textDisplay(), QStringLiteral(".example.com"));
    EXPECT_EQ(text->value().toString(), QStringLiteral("pbx.example.com"));
    // ".example.com" has 12 characters, so each key gives exactly one change. A row that wrote the
    // value back into its box and reported that too would count more.
    EXPECT_EQ(valueChanges, 12);

    ConfigItem* toggle = addRow(ConfigItemMode::Toggle);
    int clicks = 0;
    bool checkedAtClick = false;
    toggle->addEventListener(platform::MouseEvent::CLICK, [&](platform::Event&) {
        ++clicks;
        // The state is noted inside the handler because a check after the tap could not tell
        // whether the toggle switched before or after the click was sent.
        checkedAtClick = toggle->isChecked();
    });
    tap(toggle->toggleDisplay());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(clicks, 1) << "a tap on the toggle is also the row's click";
    EXPECT_TRUE(checkedAtClick) << "the screen's click handler reads the new state";
    // The second tap has to undo the first, which shows that the row follows the switch rather
    // than just setting a flag.
    tap(toggle->toggleDisplay());
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(ConfigItemTest, ATapAnywhereOnTheRowIsTheRowsClick) {
    ConfigItem* row = addRow(ConfigItemMode::Label);
    ConfigItem* text = addRow(ConfigItemMode::TextBox);
    QList<QObject*> clicked;
    for (ConfigItem* r : {row, text})
        r->addEventListener(platform::MouseEvent::CLICK, [&clicked, r](platform::Event& e) {
            clicked.append(r);
            // The row is the target even when the tap landed on its text box, so a screen's
            // handler can tell rows apart without knowing their parts.
            EXPECT_EQ(static_cast<platform::MouseEvent&>(e).target(), r);
        });
    // QTest delivers the event to the widget it is handed. The first three taps therefore reach
    // the row itself, at its centre, on the caption and on the chevron, while the last goes to the
    // text box and the row has to turn it into its own click.
    tap(row);
    tap(row, row->labelDisplay()->geometry().center());
    tap(row, row->chevronIcon()->geometry().center());
    tap(text->textDisplay());
    EXPECT_EQ(clicked, (QList<QObject*>{row, row, row, text}));

    // A press that moves away is a drag, not a tap.
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(10, 10));
    // The release is 190 pixels to the right of the press, and the count stays at the 4 clicks
    // from above.
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(clicked.size(), 4);
}

TEST_F(ConfigItemTest, TextLengthIsLimitedOnlyByMaxChars) {
    ConfigItem* free = addRow(ConfigItemMode::TextBox);
    // A QLineEdit stops at 32767 characters unless told otherwise, so 40000 only fit if the row
    // lifts that limit.
    const QString longText(40000, QLatin1Char('x'));
    free->textDisplay()->setFocus();
    free->textDisplay()->insert(longText);
    EXPECT_EQ(free->value().toString().size(), 40000) << "0 means no limit";

    ConfigItem* limited = addRow(ConfigItemMode::TextBox, false, QString(), 20);
    limited->textDisplay()->setFocus();
    // Of the 26 letters typed the first 20 stay, a to t, and the last six are dropped. The value
    // is read from the row, so it has to hold the cut text too.
    QTest::keyClicks(limited->textDisplay(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(limited->value().toString(), QStringLiteral("abcdefghijklmnopqrst"));
}

TEST_F(ConfigItemTest, FocusPutsTheCaretAfterTheTextWithNothingSelected) {
    ConfigItem* other = addRow(ConfigItemMode::TextBox);
    ConfigItem* row = addRow(ConfigItemMode::TextBox);
    row->setValue(QStringLiteral("hello"));
    // A widget only reports focus while its window is the active one.
    QApplication::setActiveWindow(stage.get());
    other->textDisplay()->setFocus();
    // The caret is moved away from the end, so that position 5, the length of "hello", can only
    // come from the focus change. The box must not have focus yet, or setting it would bring no
    // focus event.
    row->textDisplay()->setCursorPosition(1);
    ASSERT_FALSE(row->textDisplay()->hasFocus());
    row->textDisplay()->setFocus(Qt::TabFocusReason);  // a plain line edit selects all for this
    EXPECT_TRUE(row->textDisplay()->hasFocus());
    EXPECT_EQ(row->textDisplay()->cursorPosition(), 5);
    EXPECT_FALSE(row->textDisplay()->hasSelectedText());
}

TEST_F(ConfigItemTest, APasswordIsNeverShownInClear) {
    ConfigItem* row = addRow(ConfigItemMode::Password);
    row->setValue(QStringLiteral("s3cretPass"));
    QLineEdit* box = row->textDisplay();
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    // displayText() is what the box draws, with the mask applied, whereas value() below gives the
    // real text.
    EXPECT_FALSE(box->displayText().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(box->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(box->inputMethodHints() & Qt::ImhNoPredictiveText);
    EXPECT_EQ(row->value().toString(), QStringLiteral("s3cretPass")) << "the screen still reads what it saves";

    // The row draws the same whatever the password of that length is.
    const QImage first = row->grab().toImage();
    // Both passwords have 10 characters, so the mask is equally long and the two pictures must
    // match pixel for pixel. The next one has 11 and needs one mask character more.
    row->setValue(QStringLiteral("otherWord!"));
    const QImage second = row->grab().toImage();
    EXPECT_EQ(first, second);
    row->setValue(QStringLiteral("otherWord!!"));
    EXPECT_NE(row->grab().toImage(), second) << "the mask does follow the text";
}

TEST_F(ConfigItemTest, ModeAndReadOnlyAreReadOnceAtCreation) {
    ConfigItem* row = addRow(ConfigItemMode::Label);
    // mode() reports the new value afterwards, but the parts remain those of an editable label
    // row. Code that needs another arrangement has to make a new row.
    row->setMode(ConfigItemMode::Password);
    row->setIsReadOnly(true);
    nextTurn();
    EXPECT_EQ(row->mode(), ConfigItemMode::Password);
    EXPECT_TRUE(shown(row->valueDisplay()));
    EXPECT_FALSE(shown(row->textDisplay()));
    EXPECT_TRUE(shown(row->chevronIcon()));
    EXPECT_TRUE(shown(row->borderLine()));
    EXPECT_FALSE(row->textDisplay()->inputMethodHints() & Qt::ImhSensitiveData);
}

TEST_F(ConfigItemTest, KeyboardOptionsReachTheTextBox) {
    // addRow() takes no keyboard options, so this row is put together by hand, again with
    // everything set before it is added.
    auto* row = new ConfigItem;
    row->setMode(ConfigItemMode::TextBox);
    row->setSoftKeyboardType(QStringLiteral("number"));
    row->setReturnKeyLabel(QStringLiteral("done"));
    column()->addWidget(row);
    nextTurn();
    const Qt::InputMethodHints hints = row->textDisplay()->inputMethodHints();
    EXPECT_TRUE(hints & Qt::ImhDigitsOnly);
    EXPECT_TRUE(hints & Qt::ImhNoPredictiveText) << "auto-correction is off by default";
    EXPECT_TRUE(hints & Qt::ImhNoAutoUppercase) << "auto-capitalisation is \"none\" by default";
    // The soft keyboard asks the focused field through a query event.
    QInputMethodQueryEvent query(Qt::ImEnterKeyType);
    // sendEvent() returns only after the field has handled the query, so the answer can be read
    // from the same object right away.
    QCoreApplication::sendEvent(row->textDisplay(), &query);
    EXPECT_EQ(query.value(Qt::ImEnterKeyType).toInt(), Qt::EnterKeyDone);

    // Unlike the mode, these options still work on a finished row, and the hints change without
    // waiting for a turn. The hints copied above do not follow, so they are read afresh.
    row->setAutoCorrect(true);
    row->setAutoCapitalize(QStringLiteral("all"));
    EXPECT_FALSE(row->textDisplay()->inputMethodHints() & Qt::ImhNoPredictiveText);
    EXPECT_TRUE(row->textDisplay()->inputMethodHints() & Qt::ImhPreferUppercase);
}

} // namespace

namespace {

// The application's style sheet gives the row styles a look of their own: captions and values
// apart, success and error apart, a button row like a button; text boxes line up, their text set
// in from their edge.
class ConfigItemLookTest : public ConfigItemTest {
protected:
    // The sheet is loaded before the stage exists, so the widgets are created with their styles
    // already declared.
    void SetUp() override {
        ASSERT_TRUE(platform::StyleManager::instance().loadStyleSheetFile(QStringLiteral(":/assets/styles/Main.css")));
        ConfigItemTest::SetUp();
    }
    // The stage goes first and the styles after it. The StyleManager is shared, so a sheet left
    // loaded would reach the tests that run later.
    void TearDown() override {
        ConfigItemTest::TearDown();
        platform::StyleManager::instance().clear();
    }
};

TEST_F(ConfigItemLookTest, TheRowStylesAreDeclaredAndTellValuesStatesAndButtonsApart) {
    // The style names are declared as class selectors, hence the dot put in front. An undeclared
    // name would leave the colour checks below with nothing to tell apart.
    for (const char* style : {"itemRow", "secondaryInfo", "success", "error", "button"})
        EXPECT_FALSE(platform::StyleManager::instance().declaration(QStringLiteral(".") + QLatin1String(style)).isEmpty())
            << style;
    ConfigItem* plain = addRow(ConfigItemMode::Label);
    EXPECT_EQ(plain->styleName(), QStringLiteral("itemRow"));
    const QColor caption = plain->labelDisplay()->styleColor(QStringLiteral("color"));
    const QColor value = plain->valueDisplay()->styleColor(QStringLiteral("color"));
    EXPECT_NE(value, caption) << "a value does not look like a caption";
    ConfigItem* ok = addRow(ConfigItemMode::Label, true);
    ok->setValueStyle(QStringLiteral("success"));
    ConfigItem* failed = addRow(ConfigItemMode::Label, true);
    failed->setValueStyle(QStringLiteral("error"));
    const QColor success = ok->valueDisplay()->styleColor(QStringLiteral("color"));
    const QColor error = failed->valueDisplay()->styleColor(QStringLiteral("color"));
    // The three value colours are compared pair by pair, so success, error and an ordinary value
    // must all differ. The colours themselves are left to the style sheet.
    EXPECT_NE(success, error);
    EXPECT_NE(success, value);
    EXPECT_NE(error, value);
    ConfigItem* button = addRow(ConfigItemMode::Button);
    EXPECT_NE(button->labelDisplay()->styleColor(QStringLiteral("color")), caption) << "a button row looks like a button";
}

TEST_F(ConfigItemLookTest, TextBoxesOfOneScreenStartAtOneEdgeWithTheirTextSetIn) {
    ConfigItem* shortCaption = addRow(ConfigItemMode::TextBox);
    // The captions are replaced after the rows exist, so the common edge has to be worked out
    // again when a caption changes, not just at creation.
    shortCaption->setLabel(QStringLiteral("Server"));
    ConfigItem* longCaption = addRow(ConfigItemMode::Password);
    longCaption->setLabel(QStringLiteral("Voicemail code"));
    nextTurn();
    // Each box's own x counts from its parent, so positions are mapped to the screen before they
    // are compared across rows.
    const int x = shortCaption->textDisplay()->mapTo(shell.screen, QPoint()).x();
    EXPECT_GT(x, shortCaption->labelDisplay()->mapTo(shell.screen, QPoint()).x());
    EXPECT_EQ(longCaption->textDisplay()->mapTo(shell.screen, QPoint()).x(), x);
    EXPECT_GE(shortCaption->textDisplay()->textMargins().left(), 12) << "the text does not touch the box's edge";
    // The shared edge must leave room for the longest caption. Lining the boxes up by cutting that
    // caption off would pass the checks above but fail here.
    EXPECT_FALSE(longCaption->labelDisplay()->isTruncated());
}

} // namespace
