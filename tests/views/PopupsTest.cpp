/*
 * Checks the alerts, confirmations, prompts and unsaved-data question that the shell opens: what
 * they answer, where they lie, how large they grow and which taps and keys they react to. A test
 * typically asks main for a popup, calls settle() so that it is placed, finds it with open<T>(),
 * acts on its controls and settles again, because answers are reported after the popup has closed.
 * Expected sizes are worked out from the active screen, so one must be showing by then. The last
 * tests cover requests made with no screen to open over, which wait and are given up after a
 * limit.
 */
#include "ShellFixture.h"

#include "components/PromptReturnEvent.h"
#include "components/UnsavedDataPopup.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/PopUpEvent.h"
#include "views/AlertPopup.h"
#include "views/ChatConversationView.h"
#include "views/ConfirmationPopup.h"
#include "views/ContactsView.h"
#include "views/HomepageView.h"
#include "views/PromptPopup.h"
#include "components/PopUpMessage.h"

#include <QLineEdit>
#include <cmath>

using platform::ViewClass;

namespace {

// The geometry helpers work in stage coordinates, so a popup, its parts and the window can be
// compared directly, however deeply a part is nested.
class PopupsTest : public ShellFixture {
protected:
    // Gives the first popup of type T in the stage's list, or null if there is none. With two of
    // one type the earlier is found, so a test must let the old one finish closing before it looks
    // up the next.
    template <class T>
    T* open() const {
        for (platform::PopUp* p : main->stage()->popUps())
            if (auto* t = qobject_cast<T*>(p)) return t;
        return nullptr;
    }
    int openCount() const { return static_cast<int>(main->stage()->popUps().size()); }
    // The point is in the widget's own coordinates, and (-1, -1), which lies outside it, stands
    // for its centre. The click is sent straight to the widget given, so nothing lying above it on
    // screen can intercept it.
    static void tap(QWidget* w, QPoint at = QPoint(-1, -1)) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at == QPoint(-1, -1) ? w->rect().center() : at);
    }
    void pressBack() { QTest::keyClick(main->stage(), Qt::Key_Back); }
    // Uses active() unchecked, so a screen must be showing.
    QSize viewSize() const { return active()->size(); }
    // Where part lies on the stage.
    QRect onStage(const QWidget* part) const { return QRect(part->mapTo(main->stage(), QPoint(0, 0)), part->size()); }
    // The part shows whole: inside its popup's box and inside the window.
    void expectWhollyShown(const platform::PopUp* popup, const QWidget* part, const char* what) const {
        // A part squeezed to zero height shows nothing, wherever it lies, so its position alone
        // would not be enough.
        EXPECT_GT(part->height(), 0) << what;
        EXPECT_TRUE(onStage(popup).contains(onStage(part))) << what << " inside the box";
        EXPECT_TRUE(main->stage()->rect().contains(onStage(part))) << what << " inside the window";
    }
    // The message shows what the room allows and scrolls to the rest.
    static void expectScrolls(PopUpMessage* message) {
        // A failed ASSERT leaves only this helper, not the test that called it. The test goes on
        // with its next statement.
        ASSERT_TRUE(message);
        EXPECT_GT(message->height(), 0);
        // heightForWidth() is what the whole text needs at this width, so a smaller height means
        // the message was cut.
        EXPECT_LT(message->height(), message->heightForWidth(message->width()));
        ASSERT_GT(message->maxScrollPosition(), 0);
        // Scrolling moves the label up inside the message by the distance scrolled: with a maximum
        // of 300, a label at 0 ends at -300.
        const int top = message->label()->mapTo(message, QPoint()).y();
        message->scrollTo(message->maxScrollPosition());
        EXPECT_EQ(message->label()->mapTo(message, QPoint()).y(), top - message->maxScrollPosition())
            << "scrolled to its end, the text's last line is in view";
    }
    // The sentence has to end in a space, so that its copies stay separate words and can wrap. One
    // of 59 characters grows to 7080.
    static QString tallText(const char* sentence) { return QString::fromLatin1(sentence).repeated(120); }
};

// ---- alerts ----------------------------------------------------------------------------------------

TEST_F(PopupsTest, AnAlertClosesItselfAfterItsDelay) {
    main->Alert(QStringLiteral("Saved"), 5000, QStringLiteral("Profile"));
    settle();
    AlertPopup* alert = open<AlertPopup>();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isModal());
    EXPECT_EQ(alert->lblMessage()->text(), QStringLiteral("Saved"));
    EXPECT_EQ(alert->lblTitle()->text(), QStringLiteral("Profile"));
    // Still open at 4998 milliseconds; 2 more make up the 5000 of the delay.
    advance(4998);
    EXPECT_EQ(openCount(), 1);
    advance(2);
    EXPECT_EQ(openCount(), 0);

    main->Alert(QStringLiteral("Stays"));
    advance(60000);
    EXPECT_EQ(openCount(), 1) << "with no delay the alert waits for the user";
}

TEST_F(PopupsTest, ATapAnywhereClosesAnAlertOnceItIsPlacedAndTheTimerThenDoesNothing) {
    main->Alert(QStringLiteral("Tap me"), 5000);
    AlertPopup* alert = open<AlertPopup>();
    ASSERT_TRUE(alert);
    // Sent before settle(), so the alert exists but has no place yet. A tap that arrives this
    // early must not dismiss a message nobody has seen.
    tap(alert->lblMessage());
    EXPECT_FALSE(alert->isClosing()) << "not before it has been placed";
    settle();
    advance(1000);
    tap(alert->lblMessage());
    settle();
    EXPECT_EQ(openCount(), 0) << "a tap on its own text closes it";
    // With the 1000 from before, this passes the 5000 of the delay, so the timer of the closed
    // alert has had its chance to fire.
    advance(5000);
    EXPECT_EQ(openCount(), 0);

    main->Alert(QStringLiteral("Elsewhere"));
    settle();
    // The click goes to the screen and not to the alert, and closes the alert all the same. A
    // confirmation ignores such a tap.
    tap(active());
    settle();
    EXPECT_EQ(openCount(), 0);
}

TEST_F(PopupsTest, AnAlertIsCentredBelowTheTopOffsetAndCutTo95PercentOfTheRoom) {
    main->Alert(QStringLiteral("Short"), 0, QStringLiteral("Title"));
    settle();
    AlertPopup* alert = open<AlertPopup>();
    ASSERT_TRUE(alert);
    const int W = viewSize().width();
    const int H = viewSize().height();
    // The width is truncated while positions are rounded. A view 641 wide gives 512 from 512.8,
    // and x becomes 65 from 64.5.
    EXPECT_EQ(alert->width(), static_cast<int>(W * 0.8));
    EXPECT_EQ(alert->x(), std::lround((W - alert->width()) / 2.0));
    // Centred first and then moved down by 134: in a view 1000 high, a box of 200 lies at 400 +
    // 134 = 534.
    EXPECT_EQ(alert->y(), std::lround((H - alert->height()) / 2.0 + 134));
    EXPECT_LT(alert->height(), 400);
    // This close finishes during the settle() below, so the next open<AlertPopup>() finds the long
    // alert and not this one.
    alert->close();

    main->Alert(QString(QStringLiteral("A very long message. ")).repeated(200));
    settle();
    alert = open<AlertPopup>();
    ASSERT_TRUE(alert);
    // The room is the view's height less the offset. A height of 1000 leaves 866, and 95 percent
    // of that is 822.7, so the box becomes 823 high.
    const double limit = 0.95 * std::trunc(H - 134.0);
    EXPECT_EQ(alert->height(), std::lround(limit));
    // Worked out from the limit before rounding: with 822.7 in a view of 1000, y is 88.65 + 134 =
    // 222.65, so 223.
    EXPECT_EQ(alert->y(), std::lround((H - limit) / 2.0 + 134));
    // The box is cut, not its close control: the message scrolls above it.
    expectWhollyShown(alert, alert->btnClose(), "close control");
    expectScrolls(alert->messageArea());
}

// ---- confirmations ---------------------------------------------------------------------------------

TEST_F(PopupsTest, AConfirmationReportsItsAnswerOnceItHasClosed) {
    int confirmed = 0, cancelled = 0;
    // The handler given to Confirm hears only the confirming answer. Cancelling is heard through a
    // listener added to the popup it returns.
    ConfirmationPopup* popup = main->Confirm(QStringLiteral("Delete?"), [&](platform::Event& e) {
        EXPECT_EQ(e.type(), ConfirmationPopup::ON_CONFIRM);
        ++confirmed;
    });
    ASSERT_TRUE(popup);
    popup->addEventListener(ConfirmationPopup::ON_CANCEL, [&](platform::Event&) { ++cancelled; });
    settle();
    EXPECT_EQ(popup->btnConfirm()->label(), QStringLiteral("Yes"));
    EXPECT_EQ(popup->btnCancel()->label(), QStringLiteral("No"));
    tap(popup->btnCancel());
    EXPECT_EQ(cancelled, 0) << "not before the close has finished";
    settle();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(openCount(), 0);

    // The counters carry on from the first popup. The cancelled count is already 1, so the last
    // check shows that confirming raises no cancel as well.
    popup = main->Confirm(QStringLiteral("Call?"), [&](platform::Event&) { ++confirmed; }, true, QString(), QStringLiteral("Later"));
    popup->addEventListener(ConfirmationPopup::ON_CANCEL, [&](platform::Event&) { ++cancelled; });
    settle();
    EXPECT_EQ(popup->btnConfirm()->label(), QStringLiteral("Yes")) << "an empty caption takes the text Yes";
    EXPECT_EQ(popup->btnCancel()->label(), QStringLiteral("Later"));
    tap(popup->btnConfirm());
    // The tap sets isConfirmed at once, while the event waits until the popup has closed.
    EXPECT_TRUE(popup->isConfirmed);
    EXPECT_EQ(confirmed, 0);
    settle();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(PopupsTest, TheBackKeyCancelsAConfirmationOnlyWhileItShowsCancel) {
    main->LoadTabView(main->tabHomepage(), ViewClass::of<ChatConversationView>());
    settle();
    int cancelled = 0;
    // No confirm handler is needed, so null is passed; the cancel answer is counted by the
    // listener added next.
    ConfirmationPopup* popup = main->Confirm(QStringLiteral("Leave?"), nullptr);
    popup->addEventListener(ConfirmationPopup::ON_CANCEL, [&](platform::Event&) { ++cancelled; });
    settle();
    pressBack();
    settle();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(activeIs<ChatConversationView>()) << "the key went no further than the popup";

    int confirmed = 0;
    // The false hides the cancel control, which leaves the back key no answer to give on this
    // popup.
    popup = main->Confirm(QStringLiteral("The server is old."), [&](platform::Event&) { ++confirmed; }, false, QStringLiteral("OK"));
    settle();
    EXPECT_EQ(popup->btnConfirm()->label(), QStringLiteral("OK"));
    EXPECT_FALSE(popup->btnCancel()->isVisible());
    pressBack();
    settle();
    EXPECT_TRUE(popup->isOpen()) << "the key is left to the application";
    // The conversation opened at the start serves both halves: it survived the key the first popup
    // took, and is popped now that the second popup lets the key through.
    EXPECT_TRUE(activeIs<HomepageView>());
    tap(popup->btnConfirm());
    settle();
    EXPECT_EQ(confirmed, 1);
}

TEST_F(PopupsTest, AConfirmationIsPlacedLikeTheAlert) {
    ConfirmationPopup* popup = main->Confirm(QStringLiteral("Placed?"), nullptr);
    settle();
    const QSize v = viewSize();
    EXPECT_EQ(popup->width(), static_cast<int>(v.width() * 0.8));
    EXPECT_EQ(popup->x(), std::lround((v.width() - popup->width()) / 2.0));
    EXPECT_EQ(popup->y(), std::lround((v.height() - popup->height()) / 2.0 + 134));
    // Taps beside it do nothing.
    tap(active(), QPoint(5, 5));
    settle();
    EXPECT_TRUE(popup->isOpen());
    popup->close();
    settle();

    // A tall question is cut like the alert, keeps both answers whole and scrolls.
    bool confirmed = false;
    popup = main->Confirm(tallText("Calls will be forwarded to your mobile while you are away. "),
                          [&](platform::Event&) { confirmed = true; });
    settle();
    // The same limit as for the alert's long message. Both answers have to fit under it together
    // with the scrolling text.
    EXPECT_EQ(popup->height(), std::lround(0.95 * std::trunc(v.height() - 134.0)));
    expectWhollyShown(popup, popup->btnConfirm(), "confirm control");
    expectWhollyShown(popup, popup->btnCancel(), "cancel control");
    expectScrolls(popup->messageArea());
    // Shows that the control still answers after the message has been scrolled, and does not
    // merely fit in the box.
    tap(popup->btnConfirm());
    settle();
    EXPECT_TRUE(confirmed);
}

// ---- prompts ---------------------------------------------------------------------------------------

struct Answer {
    int calls = 0;
    // Starts at -2 because -1 is a real result, reported when no row was picked. A handler that
    // never ran can thus be told from one that reported no row.
    int selectedItem = -2;
    // Starts as a text and not as a null string, because null is what a list prompt is expected to
    // return.
    QString returnValue = QStringLiteral("unset");
    // Starts as true, so the check for false passes only if the handler ran and found no popup
    // open.
    bool openWhenCalled = true;
};

TEST_F(PopupsTest, ATextPromptReturnsTheTextEnteredOnceItHasClosed) {
    Answer answer;
    // Passing std::nullopt for the list selects text mode. A list with no rows would still select
    // list mode.
    main->Prompt(std::nullopt, [&](PromptReturnEvent& e) {
        ++answer.calls;
        answer.selectedItem = e.selectedItem;
        answer.returnValue = e.returnValue;
        // Read inside the handler, because by the time the test looks the popup would be gone in
        // either order.
        answer.openWhenCalled = openCount() > 0;
    }, QStringLiteral("Number?"), QStringLiteral("Forward"));
    settle();
    PromptPopup* prompt = open<PromptPopup>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->currentState(), PromptPopup::STATE_TEXT);
    EXPECT_EQ(prompt->KeyboardType, QStringLiteral("default"));
    EXPECT_TRUE(prompt->txtValue()->isVisible());
    EXPECT_FALSE(prompt->listControl()->isVisible());
    EXPECT_TRUE(prompt->lblConfirm()->isVisible());
    EXPECT_TRUE(prompt->txtValue()->hasFocus());
    QTest::keyClicks(prompt->txtValue(), QStringLiteral("abc"));
    // The return key answers the prompt just as a tap on the confirm control does.
    QTest::keyClick(prompt->txtValue(), Qt::Key_Return);
    EXPECT_EQ(answer.calls, 0);
    settle();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.openWhenCalled);
    EXPECT_EQ(answer.returnValue, QStringLiteral("abc"));
    EXPECT_EQ(answer.selectedItem, -1);
}

TEST_F(PopupsTest, AListPromptReturnsTheIndexOfTheRowPicked) {
    Answer answer;
    main->Prompt(QVariantList{QStringLiteral("A"), QStringLiteral("B")}, [&](PromptReturnEvent& e) {
        ++answer.calls;
        answer.selectedItem = e.selectedItem;
        answer.returnValue = e.returnValue;
    });
    settle();
    PromptPopup* prompt = open<PromptPopup>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->currentState(), PromptPopup::STATE_LIST);
    // Picking a row is the whole answer in list mode, so there is nothing to confirm.
    EXPECT_FALSE(prompt->lblConfirm()->isVisible());
    const QList<platform::ItemRenderer*> rows = prompt->listControl()->dataGroup()->renderersInView();
    // Has to stop the test on a wrong size, because rows[1] is used below.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->label(), QStringLiteral("B"));
    EXPECT_EQ(rows[1]->height(), 90);
    tap(rows[1]);
    EXPECT_EQ(answer.calls, 0);
    settle();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.selectedItem, 1);
    // A picked row is reported by its index alone. Its caption "B" is not passed on as the text.
    EXPECT_TRUE(answer.returnValue.isNull());
}

TEST_F(PopupsTest, AnEmptyListPromptShowsNoRowsAndOnlyItsCancelControl) {
    // An empty list is still a list, unlike std::nullopt, so no entry field takes its place. The
    // user can do no more than cancel.
    main->Prompt(QVariantList{}, nullptr);
    settle();
    PromptPopup* prompt = open<PromptPopup>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->currentState(), PromptPopup::STATE_LIST);
    EXPECT_TRUE(prompt->listControl()->dataGroup()->renderersInView().isEmpty());
    EXPECT_FALSE(prompt->lblConfirm()->isVisible());
    EXPECT_TRUE(prompt->lblCancel()->isVisible());
}

TEST_F(PopupsTest, ARequiredEntryKeepsThePromptOpenUntilSomethingIsTyped) {
    // Built directly and not through main->Prompt(), so that IsRequired and KeyboardType are set
    // before show() runs.
    auto* prompt = new PromptPopup(main->stage());
    prompt->IsRequired = true;
    prompt->KeyboardType = QStringLiteral("number");
    QStringList heard;
    // Both outcomes go into one list, so the final comparison also shows that no CANCEL came along
    // with the RETURN.
    for (const QString& type : {PromptPopup::RETURN, PromptPopup::CANCEL})
        prompt->addEventListener(type, [&heard](platform::Event& e) { heard.append(e.type()); });
    prompt->show(std::nullopt, QStringLiteral("PIN"));
    settle();
    EXPECT_EQ(prompt->txtValue()->inputMethodHints(), Qt::ImhDigitsOnly);
    // Takes the focus away from the entry, so finding it there again shows that the refused
    // confirmation put it back.
    active()->setFocus();
    tap(prompt->lblConfirm());
    settle();
    EXPECT_TRUE(prompt->isOpen());
    EXPECT_TRUE(prompt->txtValue()->hasFocus());
    EXPECT_TRUE(heard.isEmpty());
    QTest::keyClicks(prompt->txtValue(), QStringLiteral("42"));
    tap(prompt->lblConfirm());
    settle();
    EXPECT_EQ(heard, QStringList{PromptPopup::RETURN});
}

TEST_F(PopupsTest, ACancelledPromptRaisesCancelOnlyAndCallsNothingPassedToPrompt) {
    main->LoadTabView(main->tabHomepage(), ViewClass::of<ChatConversationView>());
    settle();
    int answered = 0;
    main->Prompt(QVariantList{QStringLiteral("A")}, [&](PromptReturnEvent&) { ++answered; });
    settle();
    PromptPopup* prompt = open<PromptPopup>();
    ASSERT_TRUE(prompt);
    QStringList heard;
    prompt->addEventListener(PromptPopup::CANCEL, [&heard](platform::Event& e) { heard.append(e.type()); });
    pressBack();
    settle();
    // A cancelled prompt reaches listeners for CANCEL only. The callback given to Prompt stays
    // silent, so a caller who needs to know of it must add a listener.
    EXPECT_EQ(heard, QStringList{PromptPopup::CANCEL});
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(activeIs<ChatConversationView>()) << "the key went no further than the prompt";

    // A tap outside cancels too; a tap inside does not.
    main->Prompt(QVariantList{QStringLiteral("A")}, [&](PromptReturnEvent&) { ++answered; }, QStringLiteral("Pick"));
    settle();
    prompt = open<PromptPopup>();
    // Sent to the message inside the box, where a prompt stays open; an alert would close on the
    // same tap.
    tap(prompt->lblMessage());
    settle();
    EXPECT_TRUE(prompt->isOpen());
    // The same free corner that leaves a confirmation open cancels a prompt.
    tap(active(), QPoint(5, 5));
    settle();
    EXPECT_EQ(openCount(), 0);
    EXPECT_EQ(answered, 0);
}

TEST_F(PopupsTest, APromptIsSizedByItsPartsAndRaisedAboveTheKeyboard) {
    const QSize v = viewSize();
    const double W = v.width(), H = v.height();
    main->Prompt(QVariantList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, nullptr, QStringLiteral("Message"),
                 QStringLiteral("Title"));
    settle();
    PromptPopup* prompt = open<PromptPopup>();
    ASSERT_TRUE(prompt);
    // The confirm control is left out because list mode hides it.
    const int parts = prompt->lblCancel()->height() + prompt->lblTitle()->height() + prompt->lblMessage()->height();
    EXPECT_GT(prompt->lblTitle()->height(), 0);
    // The parts with the room between them, inside the box's own paddings.
    const int paddings = static_cast<int>(prompt->styleNumber(QStringLiteral("paddingTop")) +
                                          prompt->styleNumber(QStringLiteral("paddingBottom")));
    EXPECT_GT(paddings, 0);
    // The 60 is the room between the parts, the 12 + 24 + 24 checked below, and the list adds
    // three rows of 90. Parts with heights adding up to 200 and paddings of 40 would give 40 + 200
    // + 60 + 270 = 570.
    const int height = paddings + parts + 60 + 3 * 90;
    EXPECT_EQ(prompt->height(), height);
    EXPECT_EQ(prompt->width(), static_cast<int>(W * 0.8));
    EXPECT_EQ(prompt->x(), std::lround((W - prompt->width()) / 2));
    // The 0 stands where text mode subtracts room for the keyboard. In a view 1000 high, a box of
    // 500 lies at 250 + 134 = 384.
    EXPECT_EQ(prompt->y(), std::lround((H - 0 - height) / 2 + 134)) << "no keyboard in list mode";
    EXPECT_EQ(prompt->listControl()->height(), 3 * 90);
    // The title has its message a small step under it; the list and the buttons stand apart as
    // in the alert and the confirmation.
    auto gap = [this](const QWidget* above, const QWidget* below) { return onStage(below).top() - onStage(above).bottom() - 1; };
    // QRect::bottom() is the last row inside the rectangle, hence the 1 taken off in gap. A part
    // from 0 to 9 and one starting at 22 are 22 - 9 - 1 = 12 apart.
    EXPECT_EQ(gap(prompt->lblTitle(), prompt->messageArea()), 12);
    EXPECT_EQ(gap(prompt->messageArea(), prompt->listControl()), 24);
    EXPECT_EQ(gap(prompt->listControl(), prompt->lblCancel()), 24);
    prompt->close();
    settle();

    // Text mode with no keyboard on screen counts 30% of the screen for it.
    main->Prompt(std::nullopt, nullptr, QStringLiteral("Message"));
    settle();
    prompt = open<PromptPopup>();
    // There is no title and no list here. The same 60 is split into 30 above the entry and 30
    // below it.
    const int textHeight = paddings + prompt->lblCancel()->height() + prompt->lblMessage()->height() + 60 + prompt->txtValue()->height();
    EXPECT_EQ(prompt->height(), textHeight);
    EXPECT_EQ(gap(prompt->messageArea(), prompt->txtValue()), 30) << "with no title the room goes around the entry";
    EXPECT_EQ(gap(prompt->txtValue(), prompt->lblCancel()), 30);
    // Taking off the keyboard's share moves the box up: in a view 1000 high, a box of 300 lies at
    // 200 + 134 = 334, where list mode would put it at 484.
    EXPECT_EQ(prompt->y(), std::lround((H - 0.3 * H - textHeight) / 2 + 134));
    prompt->close();
    settle();

    // A long list is cut to 90% of the screen and scrolls.
    QVariantList many;
    // Forty rows of 90 would need 3600 pixels, more than the box may take.
    for (int i = 0; i < 40; ++i) many.append(QStringLiteral("Item %1").arg(i));
    main->Prompt(many, nullptr);
    settle();
    prompt = open<PromptPopup>();
    // The prompt's limit takes 0.9 of the full height and does not subtract the offset of 134
    // first, unlike the alert's. A view of 1000 allows 900.
    EXPECT_EQ(prompt->height(), std::lround(0.9 * std::trunc(H)));
}

// A prompt whose message is taller than the screen: the box is cut, the message scrolls, and the
// entry or list and the buttons stay whole on screen and answer.
TEST_F(PopupsTest, ATallPromptScrollsItsMessageAndKeepsItsEntryListAndButtonsUsable) {
    const QString tall = tallText("Calls to this number are forwarded when you do not answer. ");
    const double H = viewSize().height();
    // Both modes share the long message but differ in what must stay usable below it, a list or an
    // entry with its confirm control. The trace names the mode in a failure.
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "list" : "text");
        Answer answer;
        // Holds the round's own Answer by reference, so the prompt has to be answered and closed
        // before the round ends.
        auto onReturn = [&](PromptReturnEvent& e) {
            ++answer.calls;
            answer.selectedItem = e.selectedItem;
            answer.returnValue = e.returnValue;
        };
        if (list)
            main->Prompt(QVariantList{QStringLiteral("Desk phone"), QStringLiteral("Softphone"), QStringLiteral("Mobile")},
                         onReturn, tall, QStringLiteral("Call mode"));
        else
            main->Prompt(std::nullopt, onReturn, tall, QStringLiteral("Forward calls"));
        settle();
        PromptPopup* prompt = open<PromptPopup>();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->height(), std::lround(0.9 * std::trunc(H)));
        expectWhollyShown(prompt, prompt->lblTitle(), "title");
        expectWhollyShown(prompt, prompt->lblCancel(), "cancel control");
        expectScrolls(prompt->messageArea());
        // The two branches are pointers to different widget classes, so one is cast to QWidget* to
        // give the expression a common type.
        QWidget* entry = list ? static_cast<QWidget*>(prompt->listControl()) : prompt->txtValue();
        expectWhollyShown(prompt, entry, list ? "list" : "entry");
        EXPECT_LE(onStage(prompt->messageArea()).bottom(), onStage(entry).top()) << "the message ends above the entry";
        EXPECT_LT(onStage(entry).bottom(), onStage(prompt->lblCancel()).top()) << "the entry ends above the buttons";
        if (list) {
            // The message gives way and the list does not: three rows of 90 keep their 270 pixels.
            EXPECT_EQ(prompt->listControl()->height(), 3 * 90) << "a short list keeps all its rows";
            const QList<platform::ItemRenderer*> rows = prompt->listControl()->dataGroup()->renderersInView();
            ASSERT_EQ(rows.size(), 3);
            tap(rows[2]);
            settle();
            EXPECT_EQ(answer.selectedItem, 2);
        } else {
            // The entry may shrink no further than its minimum height; the message takes the rest
            // of the cut.
            EXPECT_EQ(prompt->txtValue()->height(), prompt->txtValue()->minimumHeight());
            expectWhollyShown(prompt, prompt->lblConfirm(), "confirm control");
            QTest::keyClicks(prompt->txtValue(), QStringLiteral("2201"));
            tap(prompt->lblConfirm());
            settle();
            EXPECT_EQ(answer.returnValue, QStringLiteral("2201"));
        }
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(openCount(), 0);
    }

    // A long list under a long message still gets half the room it shares with the message.
    QVariantList many;
    for (int i = 0; i < 40; ++i) many.append(QStringLiteral("Item %1").arg(i));
    main->Prompt(many, nullptr, tall);
    settle();
    PromptPopup* prompt = open<PromptPopup>();
    ASSERT_TRUE(prompt);
    expectWhollyShown(prompt, prompt->listControl(), "list");
    expectWhollyShown(prompt, prompt->lblCancel(), "cancel control");
    // List and message both want more than there is, 3600 pixels for the rows alone. At least half
    // of what they share goes to the list, but the message must not vanish either.
    EXPECT_GE(prompt->listControl()->height(), prompt->messageArea()->height());
    EXPECT_GT(prompt->messageArea()->height(), 0);
}

// Two popups open: the Part's placement centres both, and the mask of the upper one lies over the
// lower one, so what shows of the lower box is dimmed but still stands out from the screen,
// which is dimmed twice.
TEST_F(PopupsTest, APopupOpenedOverAnotherDimsTheOneBeneath) {
    main->Alert(QStringLiteral("Your presence has been changed to Out of office until 17:30. Calls go to your voicemail while "
                               "you are away."),
                0, QStringLiteral("Presence"));
    settle();
    main->Confirm(QStringLiteral("Call your voicemail now?"), nullptr);
    settle();
    AlertPopup* lower = open<AlertPopup>();
    ConfirmationPopup* upper = open<ConfirmationPopup>();
    ASSERT_TRUE(lower && upper);
    ASSERT_EQ(main->stage()->topPopUp(), upper);
    // The lower box is sampled near its top edge below, so that edge must not be covered by the
    // upper box.
    ASSERT_LT(lower->y(), upper->y()) << "the lower box shows above the upper one";
    // The picture covers the whole window, so a point on the stage is mapped to window coordinates
    // before its pixel is read.
    const QImage shot = main->window()->grab().toImage();
    auto pixel = [&](QPoint onStage) { return shot.pixelColor(main->stage()->mapTo(main->window(), onStage)); };
    const QColor upperBox = pixel(QPoint(upper->geometry().center().x(), upper->y() + 6));
    // Both boxes are sampled at the middle of their width and 6 pixels under the top edge, inside
    // the border and clear of the sides.
    const QColor lowerBox = pixel(QPoint(lower->geometry().center().x(), lower->y() + 6));
    // Same height as the lower box's sample but 10 pixels from the left, where the box, at 80
    // percent of the width, does not reach.
    const QColor screen = pixel(QPoint(10, lower->y() + 6));
    EXPECT_EQ(upperBox, QColor(Qt::white));
    // Lightness runs from 0 to 255. The upper box is white, so the lower one must stay under 215,
    // and the screen must be more than 40 darker still: for a lower box at 150, below 110.
    EXPECT_LT(lowerBox.lightness(), upperBox.lightness() - 40) << "the lower box is dimmed";
    EXPECT_GT(lowerBox.lightness(), screen.lightness() + 40) << "and still seen against the screen";
}

// ---- the unsaved-data question -----------------------------------------------------------------------

TEST_F(PopupsTest, DiscardWithoutAHandlerPopsTheEditedScreen) {
    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>());
    settle();
    int saved = 0;
    // Only the save handler is given. With no discard handler, discarding pops the active screen
    // by itself.
    main->DiscardPrompt(QStringLiteral("Discard your changes?"), [&](platform::Event&) { ++saved; });
    settle();
    auto* popup = open<UnsavedDataPopup>();
    ASSERT_TRUE(popup);
    tap(popup->discardLabel());
    settle();
    EXPECT_FALSE(main->tabContacts()->isTransitioning()) << "popped without a transition";
    EXPECT_TRUE(activeIs<ContactsView>());
    EXPECT_EQ(saved, 0);

    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>());
    settle();
    int discarded = 0;
    // Now a discard handler is given too, so the counts show that each control calls its own
    // handler and not the other.
    main->DiscardPrompt(QStringLiteral("Save?"), [&](platform::Event&) { ++saved; }, [&](platform::Event&) { ++discarded; });
    settle();
    tap(open<UnsavedDataPopup>()->saveLabel());
    settle();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(discarded, 0);
    // Saving leaves the screen where it is. Closing it is up to the save handler, which here only
    // counts.
    EXPECT_TRUE(activeIs<ChatConversationView>());
}

// ---- no screen to open over --------------------------------------------------------------------------

TEST_F(PopupsTest, APopupAskedForWhileNoScreenIsShownOpensOnceOneIs) {
    // Between a tab change and the next turn the new tab has not made its screen yet.
    main->LoadTabView(main->tabContacts());
    // There was no settle() after the tab change, which is what leaves the shell without an active
    // screen for the requests below.
    ASSERT_EQ(active(), nullptr);
    Answer answer;
    main->Alert(QStringLiteral("Later"));
    main->Prompt(QVariantList{QStringLiteral("A")}, [&](PromptReturnEvent& e) {
        ++answer.calls;
        answer.selectedItem = e.selectedItem;
    });
    // Both requests are held back and not dropped; the same two popups are counted once the screen
    // has been made.
    EXPECT_EQ(openCount(), 0);
    settle();
    ASSERT_TRUE(activeIs<ContactsView>());
    EXPECT_EQ(openCount(), 2);
    AlertPopup* alert = open<AlertPopup>();
    ASSERT_TRUE(alert);
    // The waiting alert is tied to the screen that appeared, although there was none when it was
    // asked for.
    EXPECT_EQ(alert->activeView(), active());
    PromptPopup* prompt = open<PromptPopup>();
    ASSERT_TRUE(prompt);
    tap(prompt->listControl()->dataGroup()->renderersInView().value(0));
    settle();
    // The callback was kept along with the waiting request, so the late prompt answers as usual.
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.selectedItem, 0);
}

TEST_F(PopupsTest, APopupThatNeverFindsAScreenTellsItsHandlersItWasNotShown) {
    // Taking even the first screen off the startup tab and then selecting that tab leaves the
    // shell with no screen, and settle() does not bring one.
    main->tabStartup()->popAll(platform::ViewTransition::none());
    main->LoadTabView(main->tabStartup());
    settle();
    ASSERT_EQ(active(), nullptr);

    int confirmed = 0, cancelled = 0;
    ConfirmationPopup* popup = main->Confirm(QStringLiteral("Anyone?"), [&](platform::Event&) { ++confirmed; });
    // A popup object is returned even though it cannot be shown yet, so the caller can still add
    // its cancel listener.
    ASSERT_TRUE(popup);
    popup->addEventListener(ConfirmationPopup::ON_CANCEL, [&](platform::Event&) { ++cancelled; });
    Answer answer;
    main->Prompt(std::nullopt, [&](PromptReturnEvent& e) {
        ++answer.calls;
        answer.selectedItem = e.selectedItem;
        answer.returnValue = e.returnValue;
    });
    main->Alert(QStringLiteral("Nobody"));
    int core = 0;
    // Goes through AppShell to use the Prompt whose callback takes an index and a text instead of
    // an event. It has to learn of the failure in the same way, with -1 and a null text.
    static_cast<AppShell*>(main.get())->Prompt(QVariantList{QStringLiteral("A")}, [&](int item, const QString& value) {
        EXPECT_EQ(item, -1);
        EXPECT_TRUE(value.isNull());
        ++core;
    }, QString(), QString(), QStringLiteral("default"));
    // One millisecond short of the limit, so the check that follows shows that nobody is told too
    // early.
    advance(Main::POPUP_WAIT_LIMIT_MILLISECONDS - 1);
    // None of the counters can go below zero, so a sum of 0 means each of them is 0.
    EXPECT_EQ(cancelled + answer.calls + core, 0);
    advance(1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed, 0);
    // Being given up looks different from being cancelled by the user: there the callback passed
    // to Prompt is not called, here it is, with no row and a null text.
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.selectedItem, -1);
    EXPECT_TRUE(answer.returnValue.isNull());
    EXPECT_EQ(core, 1);

    // None of them turns up later.
    main->showHomepageTab();
    settle();
    // A screen is available again, so a request still waiting would open now. A count of 0 shows
    // they were all dropped at the limit.
    EXPECT_EQ(openCount(), 0);
}

} // namespace
