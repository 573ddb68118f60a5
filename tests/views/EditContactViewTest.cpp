// The contact editor against the simulator's demo company: a new contact saved, an existing one
// changed and deleted, the discard prompt, and what the server's refusals leave behind.
#include "ContactsFixture.h"

#include "components/ConfigItem.h"
#include "components/UnsavedDataPopup.h"
#include "dto/ContactNumber.h"
#include "dto/ContactRecord.h"
#include "dto/ContactSummary.h"
#include "dto/DirectorySummary.h"
#include "platform/ui/Button.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "views/AlertPopup.h"
#include "views/ConfirmationPopup.h"
#include "views/ContactDetailsView.h"
#include "views/ContactsView.h"
#include "views/EditContactView.h"
#include "support/ScreenActions.h"

#include <QJsonDocument>
#include <QLineEdit>

namespace {

using support::text;
using support::click;
using support::openPopup;

// Opens the editor, types into its rows and looks up stored records by asking the simulated
// company directly. Those lookups do not pass through the client, so they show what was really
// stored and not what a screen believes.
class EditContactViewTest : public ContactsFixture {
protected:
    // The editor over a card on the contacts tab, as the card's Edit and Add open it.
    EditContactView* openEditor(const QVariant& data) {
        // The card is loaded first so that closing the editor has a view to fall back to. The data
        // picks the mode: a ContactSummary prefills a new contact, a number opens the existing
        // contact with that id, and an empty QVariant gives a blank one. The result is null if
        // another view ended up active, so callers assert it.
        main->MoveToTab(main->tabContacts());
        settle();
        main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(),
                          QVariant::fromValue(ContactSummary::FromJSON(QStringLiteral(R"({"Name":"x","Type":0})"), main.get())), 0);
        settle();
        main->LoadView(platform::ViewClass::of<EditContactView>(), data);
        settle();
        return qobject_cast<EditContactView*>(active());
    }
    static void type(EditContactView* editor, const char* member, const QString& value) {
        QLineEdit* box = editor->row(QString::fromLatin1(member))->textDisplay();
        box->setText(value);
        // QLineEdit emits textEdited only for a user's typing, not for setText, so it is emitted
        // by hand to make the change count as input.
        Q_EMIT box->textEdited(value);
    }
    // Tries ids 1 to 99 one by one and counts the records whose name matches exactly. Ids without
    // a record do not answer 200 and are passed over; a record with an id of 100 or more would not
    // be found.
    int recordsNamed(const QString& name) const {
        int n = 0;
        for (int id = 1; id < 100; ++id) {
            const qsvsim::Reply r = company->answer(recordRequest(id));
            if (r.status == 200 && QJsonDocument::fromJson(r.body).object().value(QStringLiteral("Name")).toString() == name) ++n;
        }
        return n;
    }
    // Builds the request by hand as the simulator would receive it. For a plain GET the method and
    // verb are equal, as are path and target. The Authorization header has the HTTP Basic form,
    // user and password joined by a colon in Base64.
    qsvsim::RecordedRequest recordRequest(int id) const {
        qsvsim::RecordedRequest r;
        r.method = r.verb = QStringLiteral("GET");
        r.path = r.target = QStringLiteral("directory/contacts/%1").arg(id);
        r.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("demo:demo").toBase64()));
        return r;
    }
};

TEST_F(EditContactViewTest, ANewContactFromACallPartyIsPrefilledAndSavedToThePersonalDirectory) {
    // The QVariant carries only a raw pointer, so this owner has to stay alive while the editor is
    // in use.
    std::unique_ptr<ContactSummary> party(ContactSummary::FromJSON(
        QStringLiteral(R"({"Name":"01632 960999","Type":0,"Numbers":[{"Number":"01632960999","DisplayNumber":"01632 960999"}]})")));
    EditContactView* editor = openEditor(QVariant::fromValue(party.get()));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), text("AddContact_Title"));
    // The number is taken in its display form, with the space, and not as the bare digits in
    // Number.
    EXPECT_EQ(editor->contact()->Number1(), QStringLiteral("01632 960999"));
    EXPECT_TRUE(editor->contact()->Name().isEmpty());  // it only repeated the number
    EXPECT_EQ(editor->contact()->DirectoryID(), QStringLiteral("dir-personal"));
    EXPECT_EQ(editor->row(QStringLiteral("Number1"))->label(), QStringLiteral("Work"));
    EXPECT_FALSE(editor->btnDelete()->isVisible());

    // Without a name nothing is sent.
    server->clearRequests();
    click(editor->btnSave());
    settle();
    ASSERT_NE(openPopup<AlertPopup>(), nullptr);
    EXPECT_EQ(requestsTo(QStringLiteral("directory/contacts")), 0);
    // The alert closes by itself within this time, leaving the editor free for the next attempt.
    advance(6000);
    EXPECT_EQ(openPopup<AlertPopup>(), nullptr);

    // A dash, a symbol and right-to-left letters check that text beyond ASCII reaches the stored
    // record unchanged.
    type(editor, "Name", QStringLiteral("Lakeside Dental — ☎ دكتور"));
    click(editor->btnSave());
    EXPECT_FALSE(editor->btnSave()->isEnabled());
    click(editor->btnSave());  // a second tap while the first save runs sends nothing more
    // The save finishes only when the server has replied, so the return to the card is waited for.
    ASSERT_TRUE(waitFor([&] { return activeIs<ContactDetailsView>(); }));
    EXPECT_EQ(server->requestsTo(QStringLiteral("directory/contacts")).size(), 1);
    EXPECT_EQ(recordsNamed(QStringLiteral("Lakeside Dental — ☎ دكتور")), 1);
    auto* card = qobject_cast<ContactDetailsView*>(active());
    // The card beneath learns that the directories changed and hands that on in its return object
    // when it closes in turn.
    EXPECT_TRUE(card->requiresDirectoryUpdate());
    EXPECT_EQ(card->createReturnObject().toString(), ContactDetailsView::UPDATE_DIRECTORIES);
}

TEST_F(EditContactViewTest, AnExistingContactIsChangedAfterItArrivedAndDeletedWithTheCardAbove) {
    qsvsim::Fault slow;
    // The delay opens a window in which the editor is on screen but its record has not arrived.
    slow.delayMs = 400;
    server->setFault(QStringLiteral("GetContactRecord"), slow);
    EditContactView* editor = openEditor(2);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), text("EditContact_Title"));
    // Save before the record arrived would overwrite it with an empty one: it does nothing.
    EXPECT_FALSE(editor->isReady());
    click(editor->btnSave());
    EXPECT_FALSE(editor->isSaving());
    ASSERT_TRUE(waitFor([&] { return editor->isReady(); }));
    EXPECT_EQ(editor->contact()->Name(), QStringLiteral("Harbour Logistics"));
    EXPECT_EQ(editor->row(QStringLiteral("Name"))->textDisplay()->text(), QStringLiteral("Harbour Logistics"));
    // Filling the rows from the record must not count as a change, or leaving an untouched contact
    // would raise the discard prompt.
    EXPECT_FALSE(editor->hasChanged());
    EXPECT_TRUE(editor->btnDelete()->isVisible());

    type(editor, "Field3", QStringLiteral("Deliveries before 9"));
    EXPECT_TRUE(editor->hasChanged());
    server->clearRequests();
    click(editor->btnSave());
    ASSERT_TRUE(waitFor([&] { return activeIs<ContactDetailsView>(); }));
    const QList<qsvsim::RecordedRequest> puts = server->requestsTo(QStringLiteral("directory/contacts/2"));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().verb, QStringLiteral("PUT"));
    // Reads the record back from the simulator, which proves the field was stored and not merely
    // sent.
    EXPECT_EQ(QJsonDocument::fromJson(company->answer(recordRequest(2)).body).object().value(QStringLiteral("Field3")).toString(),
              QStringLiteral("Deliveries before 9"));

    // Deleted: the editor and the card beneath it go.
    server->clearFaults();
    // The card is already active after the save, so the editor is loaded straight over it;
    // openEditor would add a second card. Deleting must then remove two views to reach the
    // contacts list.
    main->LoadView(platform::ViewClass::of<EditContactView>(), 2);
    settle();
    editor = qobject_cast<EditContactView*>(active());
    ASSERT_TRUE(waitFor([&] { return editor->isReady(); }));
    click(editor->btnDelete());
    settle();
    auto* confirm = openPopup<ConfirmationPopup>();
    ASSERT_NE(confirm, nullptr);
    confirm->dispatchEvent(platform::Event(ConfirmationPopup::ON_CONFIRM));
    ASSERT_TRUE(waitFor([&] { return activeIs<ContactsView>(); }));
    // The record itself is gone, not just its screens.
    EXPECT_EQ(company->answer(recordRequest(2)).status, 404);
}

TEST_F(EditContactViewTest, ARefusedSaveKeepsTheInputAndMaySaveAgain) {
    EditContactView* editor = openEditor(QVariant());
    ASSERT_NE(editor, nullptr);
    type(editor, "Name", QStringLiteral("   "));  // spaces are a name
    type(editor, "Number1", QStringLiteral("+44 1632 960000"));
    qsvsim::Fault refused;
    refused.status = 500;
    // The fault applies to the creating operation by name and answers 500 until clearFaults is
    // called.
    server->setFault(QStringLiteral("CreateContactRecord"), refused);
    click(editor->btnSave());
    // A refusal leaves the editor open, so the end of the attempt is seen from isSaving and not
    // from a change of view.
    ASSERT_TRUE(waitFor([&] { return !editor->isSaving(); }));
    EXPECT_TRUE(activeIs<EditContactView>());
    EXPECT_TRUE(editor->btnSave()->isEnabled());
    EXPECT_EQ(editor->row(QStringLiteral("Number1"))->textDisplay()->text(), QStringLiteral("+44 1632 960000"));
    server->clearFaults();
    click(editor->btnSave());
    ASSERT_TRUE(waitFor([&] { return activeIs<ContactDetailsView>(); }));
    // One record, not two: the refused attempt stored nothing. The name also kept its three spaces
    // untrimmed.
    EXPECT_EQ(recordsNamed(QStringLiteral("   ")), 1);
}

TEST_F(EditContactViewTest, BackOffersTheDiscardPromptOnlyAfterAChange) {
    EditContactView* editor = openEditor(QVariant());
    ASSERT_NE(editor, nullptr);
    click(editor->btnBack());
    settle();
    EXPECT_EQ(openPopup<UnsavedDataPopup>(), nullptr);
    EXPECT_TRUE(activeIs<ContactDetailsView>());

    // The comma operator runs the three calls from left to right and yields the last, so the cast
    // receives the view that is active after loading has settled.
    editor = qobject_cast<EditContactView*>((main->LoadView(platform::ViewClass::of<EditContactView>()), settle(), active()));
    ASSERT_NE(editor, nullptr);
    type(editor, "Field1", QStringLiteral("x"));
    click(editor->btnBack());
    settle();
    auto* prompt = openPopup<UnsavedDataPopup>();
    ASSERT_NE(prompt, nullptr);
    // The prompt alone does not leave the editor; only the discard event below does.
    EXPECT_TRUE(activeIs<EditContactView>());
    prompt->dispatchEvent(platform::Event(QStringLiteral("onDiscard")));
    settle();
    EXPECT_TRUE(activeIs<ContactDetailsView>());
}

TEST_F(EditContactViewTest, ARecordThatFailsToLoadCannotBeSaved) {
    qsvsim::Fault refused;
    refused.status = 500;
    server->setFault(QStringLiteral("GetContactRecord"), refused);
    EditContactView* editor = openEditor(3);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("directory/contacts/3")) == 1; }));
    // The request is counted when it reaches the server, before the refusal is back at the editor,
    // so a short real wait lets the reply land.
    QTest::qWait(100);
    settle();
    // A name is typed so that its absence cannot be what stops the save; the missing record has to
    // be the reason.
    type(editor, "Name", QStringLiteral("Overwrite"));
    server->clearRequests();
    click(editor->btnSave());
    settle();
    EXPECT_FALSE(editor->isSaving());
    EXPECT_EQ(server->requests().size(), 0);
    // The stored contact still carries its own name, so nothing was overwritten.
    EXPECT_EQ(recordsNamed(QStringLiteral("Dr. Ana Whitby")), 1);
}

} // namespace
