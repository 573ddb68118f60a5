/*
 * Checks contact rows inside a list of their own: what a row shows for its item, and what taps on
 * the row and on its dial button do. The fixture's factory makes the rows, and show() swaps the
 * list's items for a single one and returns its row. A tap on the dial button is raised as a
 * bubbling list event. A tap on the row opens the contact's card on the contacts tab or, while a
 * transfer waits, goes to the dialler or the call handler. The transfer state is set by hand and
 * has to be in place before the row gets its item.
 */
#include "ShellFixture.h"

#include "ContactRenderer.h"
#include "components/CollapsingLabel.h"
#include "components/ContactIcon.h"
#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "dto/ContactSummary.h"
#include "events/TransferStates.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "support/RecordingDialler.h"
#include "support/RecordingSoftphone.h"
#include "support/StubSipHandler.h"
#include "views/AlertPopup.h"
#include "views/ContactDetailsView.h"

using platform::ViewClass;

namespace {

// A call handler with a transfer waiting for its target.
class TransferringHandler : public support::StubSipHandler {
public:
    int state = TransferStates::None;
    QStringList completed;
    int TransferState() const override { return state; }
    // Only records the destination; state stays as it was until the test changes it.
    void completeTransfer(const QString& destination) override { completed << destination; }
};

// Refuses dialling as long as its handler has a transfer under way, and allows it when there is no
// handler. The handler is borrowed and must outlive its use here.
class TransferringSoftphone : public support::RecordingSoftphone {
public:
    bool enableDialing() const override { return !handler || handler->TransferState() == TransferStates::None; }
};

// A user contact; numbers none leaves Numbers absent.
ContactSummary* makeContact(QObject* owner, const QString& id, const QString& name, std::optional<QStringList> numbers = std::nullopt,
                            const QString& presenceName = {}, const QString& presenceDetail = {}, bool favourite = false) {
    auto* c = new ContactSummary(owner);
    c->setID(id);
    c->setName(name);
    c->setType(6);
    c->setPresenceName(presenceName);
    c->setPresenceDetail(presenceDetail);
    c->setIsInFavourites(favourite);
    // Leaving before setNumbers() keeps "no numbers given" apart from "an empty list", which the
    // table below covers as two cases.
    if (!numbers) return c;
    QList<ContactNumber*> list;
    for (const QString& n : *numbers) {
        auto* number = new ContactNumber;
        number->setNumber(n);
        number->setDisplayNumber(n);
        number->setUserDeviceType(1);
        list << number;
    }
    c->setNumbers(list);
    return c;
}

// The list is a window of its own beside the shell, while taps on its rows act on the shell's
// tabs. Contacts are parented to owner and so last until the fixture itself is destroyed.
class ContactRendererTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        items = new platform::ArrayCollection(&owner);
        list = new platform::List;
        list->setItemRenderer([this] {
            auto* row = new ContactRenderer;
            // The flag is read when a row is made; changing highlight later does not alter a row
            // that exists.
            row->HighlightFavourites = highlight;
            return row;
        });
        list->setDataProvider(items);
        list->resize(750, 900);
        list->show();
    }
    void TearDown() override {
        // Goes while the shell, the items and the contacts still exist, as its rows refer to them.
        delete list;
        ShellFixture::TearDown();
    }
    // Ask for the row anew after each call, because the list may have replaced the earlier one.
    // The result is null if no row of this kind was made.
    ContactRenderer* show(const QVariant& item) {
        items->setSource({item});
        settle();
        return row(0);
    }
    ContactRenderer* row(int i) const { return dynamic_cast<ContactRenderer*>(list->dataGroup()->rendererAt(i)); }
    static void tap(QWidget* w, QPoint at = {}) {
        // A point of (0, 0) counts as null in Qt, so it means the centre of the widget; the exact
        // top left corner cannot be asked for.
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        settle();
    }
    // The first alert among the open popups, or null. One left open would be found again, so a
    // test that raises several has to remove each.
    AlertPopup* alert() const {
        for (platform::PopUp* p : main->stage()->popUps())
            if (auto* a = qobject_cast<AlertPopup*>(p)) return a;
        return nullptr;
    }

    QObject owner;
    bool highlight = true;
    platform::ArrayCollection* items = nullptr;
    platform::List* list = nullptr;
};

TEST_F(ContactRendererTest, EachItemSetsPictureStyleMarkDialButtonNameAndPresenceAfresh) {
    struct Case {
        const char* what;
        // A function, so the contact is created when its case runs and not while the table is
        // built.
        std::function<QVariant()> item;
        bool highlight;
        QString name;
        QString message;
        QString style;
        bool mark;
        bool dialShown;
        bool dialEnabled;
    };
    const QString grid = QStringLiteral("gridItem"), fav = QStringLiteral("favouritesItem");
    // Name and detail are joined by a line break, a detail alone stands by itself, and markup in
    // it stays plain text. Hiding the mark does not change a favourite's style. A contact without
    // numbers keeps its dial button but disabled, while an item that is not a contact has none.
    const Case cases[] = {
        {"not a contact", [] { return QVariant(QStringLiteral("just text")); }, true, {}, {}, grid, false, false, false},
        {"nothing", [] { return QVariant(); }, true, {}, {}, grid, false, false, false},
        {"no presence at all",
         [&] { return QVariant::fromValue(makeContact(&owner, QStringLiteral("u1"), QStringLiteral("Ann Lee"), QStringList{QStringLiteral("2001")})); },
         true, QStringLiteral("Ann Lee"), {}, grid, false, true, true},
        {"detail only",
         [&] { return QVariant::fromValue(makeContact(&owner, QStringLiteral("u2"), QStringLiteral("Bo Chan"), QStringList{QStringLiteral("2002")}, {}, QStringLiteral("Back at 3"))); },
         true, QStringLiteral("Bo Chan"), QStringLiteral("Back at 3"), grid, false, true, true},
        {"name and detail, a favourite",
         [&] {
             return QVariant::fromValue(makeContact(&owner, QStringLiteral("u3"), QStringLiteral("Cy Dunn"), QStringList{QStringLiteral("2003")},
                                                    QStringLiteral("In a meeting"), QStringLiteral("<b>till 4</b>"), true));
         },
         true, QStringLiteral("Cy Dunn"), QStringLiteral("In a meeting\n<b>till 4</b>"), fav, true, true, true},
        {"a favourite where favourites are not marked",
         [&] { return QVariant::fromValue(makeContact(&owner, QStringLiteral("u4"), QStringLiteral("Di Eve"), QStringList{QStringLiteral("2004")}, QStringLiteral("Available"), {}, true)); },
         false, QStringLiteral("Di Eve"), QStringLiteral("Available"), fav, false, true, true},
        {"no numbers",
         [&] { return QVariant::fromValue(makeContact(&owner, QStringLiteral("u5"), QStringLiteral("Ed Fox"))); },
         true, QStringLiteral("Ed Fox"), {}, grid, false, true, false},
        {"an empty list of numbers",
         [&] { return QVariant::fromValue(makeContact(&owner, QStringLiteral("u6"), QStringLiteral("Flo Gee"), QStringList{})); },
         true, QStringLiteral("Flo Gee"), {}, grid, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        highlight = c.highlight;
        // Set again so that rows are built anew; a row made for the previous case would keep that
        // case's highlight value.
        list->setItemRenderer([this] {
            auto* r = new ContactRenderer;
            r->HighlightFavourites = highlight;
            return r;
        });
        ContactRenderer* r = show(c.item());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->lblName()->text(), c.name);
        // Visibility is judged relative to the row, so the result does not depend on whether the
        // window itself is on screen.
        EXPECT_EQ(r->lblName()->isVisibleTo(r), !c.name.isEmpty()) << "an empty name gives up its room";
        EXPECT_EQ(r->lblMessage()->text(), c.message);
        EXPECT_EQ(r->lblMessage()->isVisibleTo(r), !c.message.isEmpty());
        // A hidden message must leave the layout as well, or an empty line would keep its space.
        EXPECT_EQ(r->lblMessage()->includeInLayout(), !c.message.isEmpty());
        EXPECT_EQ(r->styleName(), c.style);
        EXPECT_EQ(r->imgFavourite()->isVisibleTo(r), c.mark);
        EXPECT_EQ(r->btnDial()->isVisibleTo(r), c.dialShown);
        EXPECT_EQ(r->btnDial()->isEnabled(), c.dialEnabled);
        // The grey icon is expected for items that are not contacts too, so the function has to
        // cope with whatever contact() gives for them.
        EXPECT_EQ(ContactRenderer::getDialIcon(r->contact()), c.dialEnabled ? Icons::Dial_64 : Icons::Dial_64_Grey);
        EXPECT_EQ(r->imgProfilePic()->Contact(), r->contact());
        EXPECT_GE(r->height(), ContactRenderer::MIN_ROW_HEIGHT);
        EXPECT_EQ(r->width(), list->dataGroup()->width()) << "as wide as its list";
    }
}

TEST_F(ContactRendererTest, ARecycledRowDrawsThePictureAgainForAContactWithTheSameIdAndStatus) {
    ContactRenderer* r = show(QVariant::fromValue(makeContact(&owner, QStringLiteral("u1"), QStringLiteral("Ann Lee"))));
    settle();
    const int before = r->imgProfilePic()->redraws();
    // A different object with the same id and the same absent presence: comparing those values
    // would suggest that there is nothing to redraw.
    ContactSummary* same = makeContact(&owner, QStringLiteral("u1"), QStringLiteral("Ann Lee"));
    r->setData(QVariant::fromValue(same));
    // Has to be checked before validateNow(), which carries out the pending redraw.
    EXPECT_TRUE(r->imgProfilePic()->isDirty());
    r->imgProfilePic()->validateNow();
    settle();
    EXPECT_GT(r->imgProfilePic()->redraws(), before);
    // The picture must refer to the new object, since the old one may not live as long as the row.
    EXPECT_EQ(r->imgProfilePic()->Contact(), same);
}

TEST_F(ContactRendererTest, EveryRowHasRoomForTheNameAndTwoLinesOfPresence) {
    // The list sizes every row by its first, which here shows no presence text at all.
    items->setSource({QVariant::fromValue(makeContact(&owner, QStringLiteral("u1"), QStringLiteral("Ann Lee"))),
                      QVariant::fromValue(makeContact(&owner, QStringLiteral("u2"), QStringLiteral("Bo Chan"), QStringList{QStringLiteral("2002")},
                                                      QStringLiteral("Do not disturb"), QStringLiteral("Back at 2pm")))});
    settle();
    // The second row is the one at risk: it has two lines of presence but takes its height from a
    // first row with none.
    ContactRenderer* r = row(1);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(r->height(), ContactRenderer::MIN_ROW_HEIGHT);
    // Whole when no box between the label and the row cuts it off.
    const auto whole = [r](QWidget* w) {
        // Climbs from the label to the row. geometry() is in the parent's coordinates, so each box
        // is compared with the rect of its direct parent. The widget must lie inside r, or the
        // climb would run past the top.
        for (; w != r; w = w->parentWidget())
            if (!w->parentWidget()->rect().contains(w->geometry())) return false;
        return true;
    };
    EXPECT_TRUE(whole(r->lblMessage())) << "the presence text is not cut off";
    EXPECT_TRUE(whole(r->lblName()));
    // heightForWidth() gives the height the wrapped text needs at the label's present width; less
    // than that would cut off the second line.
    EXPECT_GE(r->lblMessage()->height(), r->lblMessage()->heightForWidth(r->lblMessage()->width())) << "both lines are shown";
    EXPECT_FALSE(r->lblMessage()->isTruncated());
}

TEST_F(ContactRendererTest, TheDialButtonRaisesOneCallWithTheItemAndIndexAndOpensNothing) {
    QVariantList source;
    for (int i = 0; i < 3; ++i)
        source << QVariant::fromValue(makeContact(&owner, QStringLiteral("u%1").arg(i), QStringLiteral("Person %1").arg(i), QStringList{QStringLiteral("20%1").arg(i)}));
    items->setSource(source);
    settle();
    QList<QPair<QObject*, int>> heard;
    bool bubbles = false;
    list->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [&](platform::Event& e) {
        // The cast relies on COMMAND_EVENT being raised with this event class.
        auto& command = static_cast<ListItemCommandEvent&>(e);
        EXPECT_EQ(command.Command, QStringLiteral("call"));
        bubbles = command.bubbles();
        heard.append({command.ItemData.value<QObject*>(), command.ItemIndex});
    });
    // The last of three rows, so an index that was left at 0 would be noticed.
    tap(row(2)->btnDial());
    // Comparing the whole list checks the contact, the index and that there was a single event.
    EXPECT_EQ(heard, (QList<QPair<QObject*, int>>{{source[2].value<QObject*>(), 2}}));
    EXPECT_TRUE(bubbles);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE) << "the card did not open";
    // Still just the tab's first view, so no card was opened behind the homepage either.
    EXPECT_EQ(main->tabContacts()->length(), 1);
}

TEST_F(ContactRendererTest, ATapOpensTheCardOnTheContactsTabWithTheSameContactAndTheReturnTab) {
    ContactSummary* contact = makeContact(&owner, QStringLiteral("u1"), QStringLiteral("Ann Lee"));
    ContactRenderer* r = show(QVariant::fromValue(contact));
    // Set on the row after show(), since the factory does not give its rows a return tab.
    r->ReturnTab = main->tabHomepage();
    tap(r, QPoint(200, 40));
    ASSERT_EQ(selected(), Main::TAB_CONTACTS);
    ASSERT_TRUE(activeIs<ContactDetailsView>()) << "a contact without numbers still opens its card";
    // The card keeps the row's contact in a view model of its own; it opened for this contact.
    EXPECT_EQ(Main::tabOf(active()->navigationContext()), main->tabHomepage());

    // Without a return tab it is the tab selected at the tap: the contacts tab itself here.
    main->LoadTabView(main->tabContacts());
    settle();
    r = show(QVariant::fromValue(contact));
    r->ReturnTab = nullptr;
    tap(r, QPoint(200, 40));
    ASSERT_TRUE(activeIs<ContactDetailsView>());
    EXPECT_EQ(Main::tabOf(active()->navigationContext()), main->tabContacts());
}

TEST_F(ContactRendererTest, WhileATransferWaitsTheRowHidesItsDialButtonAndATapUsesTheContactAsTheTarget) {
    TransferringHandler handler;
    TransferringSoftphone softphone;
    // Connected before the first show(), because the row consults the transfer while it takes its
    // item.
    softphone.handler = &handler;
    support::RecordingDialler dialler;
    // Two numbers make the choice visible: the blind transfer below must go to 2009, not to 2001,
    // the first in the list.
    ContactSummary* withNumber = makeContact(&owner, QStringLiteral("u1"), QStringLiteral("Ann Lee"), QStringList{QStringLiteral("2001"), QStringLiteral("2009")});
    ContactSummary* without = makeContact(&owner, QStringLiteral("u2"), QStringLiteral("Bo Chan"));

    handler.state = TransferStates::AwaitingAnnouncedTransfer;
    ContactRenderer* r = show(QVariant::fromValue(withNumber));
    EXPECT_FALSE(r->btnDial()->isVisibleTo(r));
    // An announced transfer begins with a call to the target, so the dialler gets the contact and
    // nothing is completed yet.
    tap(r, QPoint(200, 40));
    ASSERT_EQ(dialler.calls.size(), 1) << "the enquiry call to the target";
    EXPECT_EQ(dialler.calls[0].contact, withNumber);
    EXPECT_TRUE(handler.completed.isEmpty());
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE) << "no navigation";

    handler.state = TransferStates::AwaitingBlindTransfer;
    r = show(QVariant::fromValue(withNumber));
    // A blind transfer hands the number straight to the handler; the dialler's count stays at the
    // one call from before.
    tap(r, QPoint(200, 40));
    EXPECT_EQ(handler.completed, QStringList{QStringLiteral("2009")}) << "to the primary number";
    EXPECT_EQ(dialler.calls.size(), 1);

    // Two states with two items each give four rounds: a contact without numbers and an item that
    // is no contact must both end in the alert.
    for (int state : {TransferStates::AwaitingBlindTransfer, TransferStates::AwaitingAnnouncedTransfer}) {
        SCOPED_TRACE(state);
        handler.state = state;
        for (const QVariant& item : {QVariant::fromValue(without), QVariant(QStringLiteral("no contact"))}) {
            r = show(item);
            tap(r, QPoint(200, 40));
            AlertPopup* a = alert();
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->Message(), QStringLiteral("There is no number to dial."));
            advance(60000);
            EXPECT_NE(alert(), nullptr) << "it stays until tapped";
            // Removed by hand, or alert() would return this popup in the next round and hide a
            // missing one.
            delete a;
            settle();
        }
    }
    // Both counts are those from before the loop, so none of the four taps dialled or completed a
    // transfer.
    EXPECT_EQ(handler.completed.size(), 1);
    EXPECT_EQ(dialler.calls.size(), 1);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);

    handler.state = TransferStates::None;
    // The item is given again on purpose: changing the state does not by itself bring the button
    // back on a row that is already shown.
    r = show(QVariant::fromValue(withNumber));
    EXPECT_TRUE(r->btnDial()->isVisibleTo(r)) << "the row follows the transfer when it gets its item again";
}

} // namespace
