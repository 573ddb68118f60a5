/*
 * Drives a TextArea and its skin on a real stage and checks how text, padding, caret moves and the
 * soft keyboard change the layout and the scroll offset. Each test calls make() first, then
 * changes the box, and in most cases calls settle() so that pending layout is done before sizes
 * and offsets are read. The text field lies inside a clip group, and the group's scroll position
 * decides which lines show. Caret announcements gather in carets, which a test clears when it
 * wants only those of its next step.
 */
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/CaretBoundsChangeEvent.h"
#include "platform/ui/ClipGroup.h"
#include "platform/ui/SoftKeyboard.h"
#include "platform/ui/Stage.h"
#include "platform/ui/StyleableTextField.h"
#include "platform/ui/TextArea.h"
#include "skins/TextAreaSkin.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// Numbers start at 1 and there is no break after the last line, so lines(3) holds two breaks and
// makes exactly three lines.
QString lines(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QStringLiteral("Line %1 of the message").arg(i);
    return out.join(u'\n');
}

class TextAreaSkinTest : public ::testing::Test {
protected:
    // With the default height the box is 600 by 200, and the padding of 10 on each side leaves the
    // 580 by 180 that the tests expect. The platform profile is set before the skin is built, so
    // the skin starts out on the right platform.
    void make(bool ios = false, int height = 200) {
        PlatformProfile::set(ios ? PlatformProfile::Kind::IOS : PlatformProfile::Kind::Android);
        stage = std::make_unique<Stage>();
        stage->resize(700, 900);
        box = new TextArea(stage.get());
        box->setStyle(QStringLiteral("fontSize"), 28);
        for (const char* p : {"paddingLeft", "paddingRight", "paddingTop", "paddingBottom"})
            box->setStyle(QString::fromLatin1(p), 10);
        skin = new TextAreaSkin;
        box->setSkin(skin);
        box->setGeometry(0, 0, 600, height);
        // The listener writes into this fixture, so the box has to go before carets does;
        // TearDown() sees to that by dropping the stage.
        box->addEventListener(CaretBoundsChangeEvent::CARET_BOUNDS_CHANGE, [this](Event& e) {
            carets.append(static_cast<CaretBoundsChangeEvent&>(e).newCaretBounds());
        });
        stage->show();
        settle();
    }
    // The keyboard is closed while the field it was opened for still exists, then the stage goes,
    // and then objects waiting on deleteLater() are deleted. The profile is shared by the whole
    // process, so it goes back to Android or the iOS test would change the tests after it.
    void TearDown() override {
        SoftKeyboard::instance().close();
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PlatformProfile::set(PlatformProfile::Kind::Android);
    }
    // Three rounds, because work done in one round can post events or ask for a layout that only
    // the next one handles.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            Clock::settle();
            QCoreApplication::sendPostedEvents();
        }
    }
    StyleableTextField* field() const { return skin->textDisplay(); }
    ClipGroup* group() const { return skin->textDisplayGroup(); }
    double scroll() const { return group()->verticalScrollPosition(); }
    double lineHeight() const { return field()->firstLineHeight(); }
    // The skin grows by one pixel and shrinks by one, so the caret is tracked but the size ends as
    // it was. The second call reads the height that the first has already raised.
    void caretAt(int index) {
        field()->selectRange(index, index);
        skin->resize(skin->width(), skin->height() + 1);  // a resize tracks the caret
        skin->resize(skin->width(), skin->height() - 1);
        settle();
    }
    void key(int k) {
        QTest::keyClick(field(), static_cast<Qt::Key>(k));
        settle();
    }

    std::unique_ptr<Stage> stage;
    TextArea* box = nullptr;
    TextAreaSkin* skin = nullptr;
    QList<QRectF> carets;
};

TEST_F(TextAreaSkinTest, AnEmptyBoxShowsItsPromptOverThePaddedArea) {
    make();
    const QSize before = field()->size();
    // Drops what make() itself may have announced, so that the later check sees only what the
    // prompt causes.
    carets.clear();
    box->setPrompt(QStringLiteral("Type a message"));
    settle();
    ASSERT_NE(skin->promptDisplay(), nullptr);
    EXPECT_TRUE(skin->promptDisplay()->isVisible());
    EXPECT_EQ(skin->promptDisplay()->geometry().topLeft(), QPoint(10, 10));
    EXPECT_EQ(skin->promptDisplay()->width(), 580);
    EXPECT_GE(skin->promptDisplay()->height(), 180) << "at least the visible height";
    EXPECT_EQ(field()->size(), before) << "the text field is left as it was";
    EXPECT_TRUE(carets.isEmpty());
    box->setText(QStringLiteral("Hello"));
    settle();
    EXPECT_EQ(skin->promptDisplay(), nullptr);
}

TEST_F(TextAreaSkinTest, TheBoxAsksForTheHeightOfAllItsLines) {
    make();
    box->setText(lines(2));
    settle();
    const int two = skin->sizeHint().height();
    // The text height at the inner width of 580 is rounded up to whole pixels, and 20 is added for
    // the top and bottom padding.
    EXPECT_EQ(two, static_cast<int>(std::ceil(field()->textHeightFor(580))) + 20);
    // With the caret at the very end, Return adds an empty third line and the Backspace below
    // takes away just that line.
    field()->selectRange(field()->length(), field()->length());
    QTest::keyClick(field(), Qt::Key_Return);
    settle();
    EXPECT_NEAR(skin->sizeHint().height() - two, lineHeight(), 1) << "a new line grows the box by a line";
    key(Qt::Key_Backspace);
    EXPECT_EQ(skin->sizeHint().height(), two);
    EXPECT_EQ(skin->sizeHint().width(), TextAreaSkin::DEFAULT_WIDTH);
}

TEST_F(TextAreaSkinTest, TheCaretIsKeptInView) {
    make();
    box->setText(lines(20));
    settle();
    // The furthest offset that still fills the group. It must be above 0, or the box would have
    // nothing to scroll and the checks against it would prove nothing.
    const double max = group()->contentHeight() - group()->height();
    ASSERT_GT(max, 0);
    caretAt(field()->length());
    EXPECT_DOUBLE_EQ(scroll(), max) << "the caret at the very end shows the last line";
    ASSERT_FALSE(carets.isEmpty());

    // Up until the caret's line leaves the top: that line's top comes to the top.
    caretAt(field()->lineOffset(10));
    // The number of presses depends on the font, so the loop goes by the offset: it stops at the
    // first Up that moves it, when the caret has just left the visible part.
    const double before = scroll();
    while (scroll() == before) key(Qt::Key_Up);
    const int line = field()->lineIndexOfChar(field()->selectionActivePosition());
    EXPECT_DOUBLE_EQ(scroll(), field()->lineTop(line));
    caretAt(field()->lineOffset(1));
    key(Qt::Key_Up);
    EXPECT_EQ(scroll(), 0) << "the first line's top is 0";

    // Down past the visible part: just far enough to show the caret's bottom.
    const int visibleLines = static_cast<int>((200 - 20) / lineHeight());
    for (int i = 0; i < visibleLines; ++i) key(Qt::Key_Down);
    const int now = field()->lineIndexOfChar(field()->selectionActivePosition());
    const double bottom = field()->lineTop(now) + lineHeight();
    EXPECT_NEAR(scroll(), bottom - (200 - 20), 1);
    // On the last line: the very end, bottom padding included.
    caretAt(field()->lineOffset(field()->numLines() - 1));
    EXPECT_DOUBLE_EQ(scroll(), max);
}

TEST_F(TextAreaSkinTest, AScrollLeftBeyondTheContentIsClampedAtTheNextLayout) {
    make();
    box->setText(lines(8));
    settle();
    group()->setVerticalScrollPosition(5000);
    // Setting the position alone is not what is tested here: this asks for the layout pass in
    // which the offset is brought back into range.
    skin->invalidateDisplayList();
    settle();
    EXPECT_DOUBLE_EQ(scroll(), std::max(0, group()->contentHeight() - group()->height()));
}

TEST_F(TextAreaSkinTest, ExplicitLineBreaksMakeTheFieldAsWideAsItsLongestLine) {
    make();
    box->setStyle(QStringLiteral("lineBreak"), QStringLiteral("explicit"));
    box->setText(QStringLiteral("short\n") + QString(120, u'w'));
    settle();
    // One pixel less than the height from make(), so the resize is a real change and the layout
    // runs with the long line in place.
    skin->resize(600, 199);
    settle();
    EXPECT_GT(field()->width(), 580);
    EXPECT_GE(field()->width(), static_cast<int>(field()->textWidth()));
    EXPECT_GT(group()->contentWidth(), group()->width()) << "the box can scroll sideways";
}

TEST_F(TextAreaSkinTest, ChangingAPaddingMovesTheFieldAtOnce) {
    make();
    // No settle() follows on purpose: the group's anchor and the field's position must be right as
    // soon as the style is set.
    box->setStyle(QStringLiteral("paddingTop"), 40);
    EXPECT_EQ(group()->anchors().top(), 40);
    EXPECT_EQ(field()->y(), 40 - static_cast<int>(scroll()));
}

TEST_F(TextAreaSkinTest, OnIOSTheFieldIsShortWhileTheKeyboardIsOpen) {
    make(true);
    box->setText(lines(20));
    settle();
    // Line indexes count from 0, so index 4 is the fifth line; scrollV counts from 1, which is why
    // the same line is 5 further down.
    const double fifth = field()->lineTop(4);
    group()->setVerticalScrollPosition(fifth);
    settle();
    ASSERT_TRUE(SoftKeyboard::instance().open(QRectF(0, 500, 700, 400), field()));
    settle();
    EXPECT_FALSE(skin->isTextDisplayTall());
    // The offset moves from the group to the field: the group goes to 0 and the field, now only
    // 180 high, scrolls its own text instead. Closing the keyboard hands the offset back the other
    // way.
    EXPECT_EQ(scroll(), 0);
    EXPECT_EQ(field()->height(), 180) << "exactly the visible text area";
    EXPECT_EQ(field()->scrollV(), 5) << "the fifth line is the field's own first line";

    SoftKeyboard::instance().close();
    settle();
    EXPECT_TRUE(skin->isTextDisplayTall());
    EXPECT_EQ(field()->scrollV(), 1);
    EXPECT_DOUBLE_EQ(scroll(), fifth) << "the group scrolls to the line the short field showed first";
}

TEST_F(TextAreaSkinTest, EveryKeyboardOpeningAnnouncesTheCaretUnlessItHasNoSize) {
    make();
    box->setText(lines(3));
    settle();
    caretAt(3);
    carets.clear();
    SoftKeyboard::instance().open(QRectF(0, 500, 700, 0), field());
    EXPECT_TRUE(carets.isEmpty()) << "a keyboard of no height raises nothing";
    SoftKeyboard::instance().close();
    // No settle() comes between these calls, so each announcement has to be raised during open()
    // itself.
    SoftKeyboard::instance().open(QRectF(0, 500, 700, 400), field());
    SoftKeyboard::instance().close();
    SoftKeyboard::instance().open(QRectF(0, 500, 700, 400), field());
    EXPECT_EQ(carets.size(), 2) << "each opening, even with the caret where it was";
    EXPECT_TRUE(skin->isTextDisplayTall()) << "the short form is for iOS only";
}

} // namespace
