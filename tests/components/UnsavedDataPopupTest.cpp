/*
 * Checks how the unsaved-changes popup opens, is placed, answers and goes away. `showPopup`
 * attaches recorders for the save, discard and close events and then shows the popup; a test
 * usually lets one turn pass so that the popup gets its place, taps or sends a key, and compares
 * `heard` with what it expects. Timing is part of the contract: save and discard are raised during
 * the tap, the close event a turn later, and the object is deleted after that. The last test
 * stands apart and reads the locale bundles.
 */
#include "ComponentTestSupport.h"
#include "components/UnsavedDataPopup.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopUpEvent.h"
#include "components/PopUpMessage.h"

#include <QFile>
#include <QPointer>

using namespace components_test;
using platform::Event;

namespace {

// Recorded events pile up over all popups shown in one test, so a test that compares `heard` after
// showing another popup clears it first.
class UnsavedDataPopupTest : public StageFixture {
protected:
    // A popup shown the way Main.DiscardPrompt shows it, with every event it raises recorded.
    UnsavedDataPopup* showPopup(const QString& message = QStringLiteral("Save your changes?")) {
        auto* popup = new UnsavedDataPopup;
        // The recorders go on before show, so an event raised while showing would be caught too.
        // `type` is captured by value because the list it comes from is gone once the loop ends.
        for (const QString& type : {UnsavedDataPopup::ON_SAVE, UnsavedDataPopup::ON_DISCARD, platform::PopUpEvent::CLOSE})
            popup->addEventListener(type, [this, type](Event&) { heard.append(type); });
        popup->show(message);
        return popup;
    }
    // Looked up by object name on each call, so it finds the mask of the popup that is up now.
    // findChild gives null when there is none.
    QWidget* mask() const { return stage->findChild<QWidget*>(QStringLiteral("modalMask")); }

    // Event types in the order they were raised. Comparing the whole list also catches an event
    // raised twice.
    QStringList heard;
};

// One row of the answer table: `label` is the object name by which the tapped label is found in
// the popup.
struct Answer {
    const char* label;
    QStringList events;  // raised at once, before the popup has finished closing
};

// For "lblSave" the list reads {ON_SAVE} right after the tap and {ON_SAVE, CLOSE} one turn later.
// For "lblCancel" it is empty and then {CLOSE}.
TEST_F(UnsavedDataPopupTest, EachAnswerClosesThePopupAndOnlySaveAndDiscardRaiseTheirEvent) {
    const Answer answers[] = {{"lblSave", {UnsavedDataPopup::ON_SAVE}},
                              {"lblDiscard", {UnsavedDataPopup::ON_DISCARD}},
                              {"lblCancel", {}}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.label);
        heard.clear();
        // A QPointer turns null when its object is deleted, which is how the end of the loop can
        // tell that the popup has gone.
        QPointer<UnsavedDataPopup> popup = showPopup();
        nextTurn();
        ASSERT_TRUE(popup->isOpen());
        // The handlers read isClosing at the moment the event arrives, which proves the order of
        // close and event. Cancel raises neither event, so the flag stays false and is not checked
        // for it.
        bool closingWhenHeard = false;
        popup->addEventListener(UnsavedDataPopup::ON_SAVE, [&](Event&) { closingWhenHeard = popup->isClosing(); });
        popup->addEventListener(UnsavedDataPopup::ON_DISCARD, [&](Event&) { closingWhenHeard = popup->isClosing(); });

        tap(popup->findChild<platform::Label*>(QString::fromLatin1(answer.label)));
        EXPECT_EQ(heard, answer.events);
        if (!answer.events.isEmpty()) {
            EXPECT_TRUE(closingWhenHeard) << "the close is requested before the event";
        }
        EXPECT_TRUE(popup->isClosing());

        nextTurn();
        EXPECT_EQ(heard, answer.events + QStringList{platform::PopUpEvent::CLOSE}) << "no second answer";
        EXPECT_TRUE(stage->popUps().isEmpty());
        nextTurn();
        EXPECT_TRUE(popup.isNull()) << "a popup is used once";
    }
}

TEST_F(UnsavedDataPopupTest, TapsElsewhereCloseWithoutAnEventOnlyOncePlaced) {
    QPointer<UnsavedDataPopup> popup = showPopup();
    // Before the next frame the popup is not placed yet, and a tap beside it changes nothing.
    tap(mask());
    tap(popup->messageDisplay());
    // isClosing turns true as soon as a close is requested. Reading it before a turn passes shows
    // that the two early taps requested none.
    EXPECT_TRUE(popup->isOpen());
    EXPECT_FALSE(popup->isClosing());

    nextTurn();
    tap(popup->messageDisplay());  // the question itself closes it as well
    nextTurn();
    EXPECT_EQ(heard, QStringList{platform::PopUpEvent::CLOSE});

    // Starts the record afresh, so the close event expected below can only come from the second
    // popup.
    heard.clear();
    popup = showPopup();
    nextTurn();
    tap(mask());
    nextTurn();
    EXPECT_EQ(heard, QStringList{platform::PopUpEvent::CLOSE});
    EXPECT_TRUE(stage->popUps().isEmpty());
}

TEST_F(UnsavedDataPopupTest, BackKeyClosesThePopupAndDoesNotAlsoLeaveTheEditScreen) {
    QPointer<UnsavedDataPopup> popup = showPopup();
    nextTurn();
    // Two entries are needed for the test to mean anything: one must be left to go back from, so
    // that a key press slipping past the popup would show as a length of 1.
    ASSERT_EQ(nav->length(), 2);

    EXPECT_TRUE(stage->dispatchBackKey());
    nextTurn();
    EXPECT_EQ(heard, QStringList{platform::PopUpEvent::CLOSE});
    EXPECT_EQ(nav->length(), 2) << "the key press went no further than the popup";

    // Closed, it no longer takes the key: the next one goes back as usual.
    stage->dispatchBackKey();
    nextTurn();
    EXPECT_EQ(nav->length(), 1);
}

// With two popups up, the first back key closes `upper` alone. Once a turn has let it go, the next
// one reaches `lower`.
TEST_F(UnsavedDataPopupTest, OtherKeysPassAndTheBackKeyBelongsToAPopupOpenedOverIt) {
    QPointer<UnsavedDataPopup> lower = showPopup();
    nextTurn();
    QTest::keyClick(stage.get(), Qt::Key_A);
    EXPECT_FALSE(lower->isClosing());

    QPointer<UnsavedDataPopup> upper = showPopup(QStringLiteral("second"));
    nextTurn();
    stage->dispatchBackKey();
    EXPECT_TRUE(upper->isClosing());
    EXPECT_FALSE(lower->isClosing());
    nextTurn();
    stage->dispatchBackKey();
    EXPECT_TRUE(lower->isClosing());
}

TEST_F(UnsavedDataPopupTest, IsSizedAndPlacedAgainstTheActiveScreen) {
    platform::View* screen = shell.screen;
    const int W = screen->width();
    const int H = screen->height();
    // With more than 600 there are over 466 pixels left below the 134 offset, room for the short
    // question to keep its natural height.
    ASSERT_GT(H, 600);

    QPointer<UnsavedDataPopup> popup = showPopup();
    EXPECT_EQ(popup->activeView(), screen);
    EXPECT_EQ(popup->Message(), QStringLiteral("Save your changes?"));
    EXPECT_EQ(popup->messageDisplay()->text(), QStringLiteral("Save your changes?"));
    EXPECT_TRUE(popup->isModal());
    // The width is 80% of the screen, cut to a whole number, and is set as soon as show returns.
    // The position is checked only after a turn. For W = 750 the width is 600 and x is 75.
    EXPECT_EQ(popup->width(), static_cast<int>(W * 0.8));
    nextTurn();
    const int h = popup->height();
    EXPECT_LT(h, 0.95 * (H - 134)) << "a short question keeps its own height";
    EXPECT_EQ(popup->x(), (W - popup->width()) / 2);
    EXPECT_EQ(popup->y(), (H - h) / 2 + 134);
    // The three answers lie inside the popup, under the question.
    const QRect answers = popup->cancelLabel()->geometry();
    EXPECT_GT(popup->cancelLabel()->mapTo(popup.data(), QPoint(0, answers.height())).y(), popup->saveLabel()->mapTo(popup.data(), QPoint()).y());
    EXPECT_LE(popup->cancelLabel()->mapTo(popup.data(), QPoint(0, answers.height())).y(), h);
    popup->close();

    // A tall question: cut to 95% of the room under the top offset, still 134 below centre.
    QString tall;
    for (int i = 0; i < 200; ++i) tall += QStringLiteral("Unsaved changes will be lost. ");
    popup = showPopup(tall);
    // Right after show the popup still has its full height; the cut comes with the placing on the
    // next turn.
    EXPECT_GT(popup->height(), 0.95 * (H - 134));
    nextTurn();
    // With H = 1000 the room is 866, the cut 822 after truncation, and y is (1000 - 822) / 2 + 134
    // = 223.
    const int cut = static_cast<int>(0.95 * (H - 134));
    EXPECT_EQ(popup->height(), cut);
    EXPECT_EQ(popup->y(), (H - cut) / 2 + 134);
}

// A question taller than the screen: the box is cut, the question scrolls inside it, and the three
// answers stay whole inside the box and the window, and answer.
TEST_F(UnsavedDataPopupTest, ATallQuestionScrollsInsideTheBoxAndItsAnswersStayOnScreen) {
    QPointer<UnsavedDataPopup> popup = showPopup(QStringLiteral("Your changes to this profile have not been saved. ").repeated(150));
    nextTurn();
    ASSERT_TRUE(popup && popup->isOpen());
    // geometry is in the parent's coordinates. Comparing it with the stage's rectangle and with
    // `onStage` results takes the stage as that parent.
    const QRect box = popup->geometry();
    EXPECT_TRUE(stage->rect().contains(box));
    auto onStage = [this](const QWidget* w) { return QRect(w->mapTo(stage.get(), QPoint()), w->size()); };
    for (platform::Label* answer : {popup->saveLabel(), popup->discardLabel(), popup->cancelLabel()}) {
        SCOPED_TRACE(answer->objectName().toStdString());
        // The labels keep their full 90 pixels, so the lack of room is taken from the question and
        // not from the answers.
        EXPECT_EQ(answer->height(), 90);
        EXPECT_TRUE(box.contains(onStage(answer)));
    }
    PopUpMessage* message = popup->messageArea();
    EXPECT_TRUE(box.contains(onStage(message)));
    EXPECT_GT(message->height(), 0);
    // heightForWidth is what the whole text needs at this width. Being lower than that, the
    // message area shows only a part and must be able to scroll.
    EXPECT_LT(message->height(), message->heightForWidth(message->width()));
    EXPECT_GT(message->maxScrollPosition(), 0) << "the rest of the question is a scroll away";
    // QRect::bottom is top + height - 1, so an area that ends just where the save label starts has
    // a bottom one less than the label's top.
    EXPECT_LE(onStage(message).bottom(), onStage(popup->saveLabel()).top());

    tap(popup->saveLabel());
    EXPECT_EQ(heard, QStringList{UnsavedDataPopup::ON_SAVE});
}

// Without a screen to measure against, show leaves the popup unopened and raises no close event.
// It therefore does not delete itself as a closed one does, and the test has to.
TEST_F(UnsavedDataPopupTest, WithoutAnActiveScreenNothingIsShown) {
    shell.screen = nullptr;
    auto* popup = showPopup();
    nextTurn();
    EXPECT_FALSE(popup->isOpen());
    EXPECT_TRUE(stage->popUps().isEmpty());
    EXPECT_EQ(popup->activeView(), nullptr);
    EXPECT_TRUE(heard.isEmpty());
    delete popup;
}

TEST_F(UnsavedDataPopupTest, MessageIsBoundToTheQuestion) {
    UnsavedDataPopup popup;
    int changes = 0;
    QObject::connect(&popup, &UnsavedDataPopup::MessageChanged, [&] { ++changes; });
    // Qt compares a null and an empty string as equal, so either one passes as the initial
    // message.
    EXPECT_EQ(popup.Message(), QString());
    popup.setMessage(QStringLiteral("Keep it?"));
    // The label follows the property at once, without the popup being shown or a turn passing, and
    // one change gives one signal.
    EXPECT_EQ(popup.messageDisplay()->text(), QStringLiteral("Keep it?"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(popup.styleName(), QStringLiteral("popup"));
}

TEST(UnsavedDataPopupTexts, EveryBundleHoldsThePopupTexts) {
    const QStringList keys = {QStringLiteral("UnsavedDataPopup_Save"), QStringLiteral("UnsavedDataPopup_Discard"),
                              QStringLiteral("UnsavedDataPopup_Cancel"), QStringLiteral("DiscardChangesWarning"),
                              QStringLiteral("Presence_DiscardChangesWarning")};
    for (const char* locale : {"en_GB", "en_US", "es_MX", "fr_CA"}) {
        QFile file(QStringLiteral(":/assets/locale/%1/resources.properties").arg(QString::fromLatin1(locale)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << locale;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& key : keys)
            EXPECT_TRUE(text.contains(QStringLiteral("\n") + key + QStringLiteral("="))) << locale << " " << key.toStdString();
    }
    UnsavedDataPopup popup;
    EXPECT_EQ(popup.saveLabel()->text(), QStringLiteral("Save changes"));
}

} // namespace
