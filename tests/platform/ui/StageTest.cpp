/*
 * Checks what a stage makes of raw input: it turns several keys into one back key, offers keys to
 * listeners before the focused widget, and reports taps with their target and position. A back key
 * passes through the listeners, then the content's handler, then an exit request, and stops at the
 * first that takes it. The tests put a recording content on the stage to see how far it got. The
 * last test follows components as they join and leave.
 */
#include "UiTestSupport.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/KeyboardEvent.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/Stage.h"
#include "platform/ui/UIComponent.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The content of a stage that records whether the back key's default handling reached it.
class Content : public UIComponent {
    Q_OBJECT
public:
    // Counts each time the stage asks, whatever the answer; the answer is the flag below, which a
    // test can turn to false to let the key go further.
    int backs = 0;
    bool handles = true;
    bool handleBackKey() override {
        ++backs;
        return handles;
    }
};

struct BackKeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class StageBackKey : public ::testing::TestWithParam<BackKeyCase> {};

TEST_P(StageBackKey, EachKeyRaisesTheBackKeyOnceThroughTheStage) {
    Stage stage;
    auto* content = new Content;
    stage.setContent(content);
    auto* field = new QLineEdit(content);
    stage.show();
    QList<int> codes;
    stage.addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) { codes << static_cast<KeyboardEvent&>(e).keyCode(); });
    // QTest also presses the modifier as a key of its own, so the altLeft case can raise a further
    // code for Alt. That is why BACK is counted and the raw codes are ruled out, with no
    // comparison of the whole list.
    QTest::keyClick(field, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(codes.count(KeyboardEvent::BACK), 1);
    EXPECT_FALSE(codes.contains(Qt::Key_Escape) || codes.contains(Qt::Key_Left));
    EXPECT_EQ(content->backs, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, StageBackKey,
                         ::testing::Values(BackKeyCase{"back", Qt::Key_Back, Qt::NoModifier},
                                           BackKeyCase{"escape", Qt::Key_Escape, Qt::NoModifier},
                                           BackKeyCase{"altLeft", Qt::Key_Left, Qt::AltModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stage, HandledFlagStopsTheDefaultAndLaterListeners) {
    Stage stage;
    auto* content = new Content;
    stage.setContent(content);
    QStringList order;
    stage.addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) {
        order << QStringLiteral("first");
        auto& k = static_cast<KeyboardEvent&>(e);
        k.preventDefault();
        k.stopImmediatePropagation();
    });
    stage.addEventListener(KeyboardEvent::KEY_DOWN, [&](Event&) { order << QStringLiteral("second"); });
    EXPECT_TRUE(stage.dispatchBackKey());
    EXPECT_EQ(order, QStringList{"first"});
    EXPECT_EQ(content->backs, 0);
}

TEST(Stage, UnhandledBackKeyAsksTheContentThenRequestsExit) {
    Stage stage;
    auto* content = new Content;
    stage.setContent(content);
    int exits = 0;
    QObject::connect(&stage, &Stage::exitRequested, [&] { ++exits; });
    EXPECT_TRUE(stage.dispatchBackKey());
    EXPECT_EQ(exits, 0);
    // With the content declining, the same call returns false and asks for an exit. The content
    // was asked both times, hence 2.
    content->handles = false;
    EXPECT_FALSE(stage.dispatchBackKey());
    EXPECT_EQ(content->backs, 2);
    EXPECT_EQ(exits, 1);
}

TEST(Stage, OtherKeysReachTheFocusedWidgetUnlessPrevented) {
    Stage stage;
    auto* content = new Content;
    stage.setContent(content);
    auto* field = new QLineEdit(content);
    stage.show();
    bool block = false;
    int seen = 0;
    stage.addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) {
        ++seen;
        if (block) static_cast<KeyboardEvent&>(e).preventDefault();
    });
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(seen, 2) << "each key once, although the event travels to the parents";
    // The listener still sees the key, but the character must no longer reach the field, so its
    // text stays "ab".
    block = true;
    QTest::keyClick(field, Qt::Key_C);
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
}

TEST(Stage, TapsAreRaisedWithTheirTargetAndDragsAreNot) {
    Stage stage;
    auto* content = new Content;
    stage.setContent(content);
    auto* pad = new UIComponent(content);
    pad->setGeometry(100, 200, 300, 300);
    stage.show();
    QList<QPair<QString, QWidget*>> heard;
    for (const QString& type : {MouseEvent::MOUSE_DOWN, MouseEvent::CLICK})
        stage.addEventListener(type, [&heard, type](Event& e) {
            heard.append({type, static_cast<MouseEvent&>(e).target()});
            EXPECT_EQ(static_cast<MouseEvent&>(e).stagePos(), QPoint(110, 220));
        });
    // The pad is at 100, 200 on the stage, so a click at its own 10, 20 is expected at 110, 220.
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(10, 20));
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0], qMakePair(MouseEvent::MOUSE_DOWN, static_cast<QWidget*>(pad)));
    EXPECT_EQ(heard[1], qMakePair(MouseEvent::CLICK, static_cast<QWidget*>(pad)));

    heard.clear();
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(10, 20));
    // The release is still inside the pad, which is 300 high, but 180 below the press. It is the
    // distance that rules out a click, not leaving the widget.
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(10, 200));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].first, MouseEvent::MOUSE_DOWN);
}

TEST(Stage, ComponentsHearWhenTheyJoinAndLeaveTheStage) {
    Stage stage;
    auto* content = new UIComponent;
    stage.setContent(content);
    auto* branch = new UIComponent;
    auto* leaf = new UIComponent(branch);
    QStringList heard;
    for (UIComponent* c : {branch, leaf})
        for (const QString& type : {UIComponent::ADDED_TO_STAGE, UIComponent::REMOVED_FROM_STAGE})
            c->addEventListener(type, [&heard, c, branch, type](Event&) {
                heard << (c == branch ? QStringLiteral("branch:") : QStringLiteral("leaf:")) + type;
            });
    EXPECT_FALSE(leaf->isOnStage());
    // Only the branch is moved, but the leaf beneath it joins the stage too. Both on joining and
    // on leaving the parent hears first, then the child.
    branch->setParent(content);
    EXPECT_TRUE(leaf->isOnStage());
    EXPECT_EQ(leaf->stage(), &stage);
    branch->setParent(nullptr);
    EXPECT_EQ(heard, (QStringList{"branch:addedToStage", "leaf:addedToStage", "branch:removedFromStage",
                                  "leaf:removedFromStage"}));
    // Taken off its parent, the branch belongs to nobody, so the test deletes it; the leaf goes
    // with it.
    delete branch;
}

} // namespace

#include "StageTest.moc"
