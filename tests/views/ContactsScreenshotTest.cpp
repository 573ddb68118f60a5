// Pictures of the contacts tab, the search, the card and the editor against the demo company, for
// a person to look at: written to build/screens.
#include "ContactsFixture.h"

#include "components/ConfigItem.h"
#include "components/Menu.h"
#include "dto/ContactSummary.h"
#include "support/FakeAddressBook.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "viewModels/ContactsViewData.h"
#include "viewModels/SearchViewData.h"
#include "views/ContactDetailsView.h"
#include "views/ContactsView.h"
#include "views/EditContactView.h"
#include "views/SearchResultsView.h"

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QPainter>

namespace {

// Walks the contacts screens through a few states and writes the main window as a PNG at each one.
// A test opens the tab with openContacts, which waits for the simulated server's entries, then
// brings up a menu, card, editor or search and hands over to save. The assertions cover only
// reaching the state and writing the file; no picture is compared with an earlier one. The
// parameterised class below sets the language before the shell comes up and puts the locale into
// the file names, so its runs do not overwrite each other.
class ContactsScreenshotTest : public ContactsFixture {
protected:
    void save(const QString& name) {
        // Layouts run from the event loop, as they would before the phone's next frame.
        QTest::qWait(50);
        settle();
        QCoreApplication::processEvents();
        // Resolved from the executable's directory, so the pictures land in the same place
        // whatever the working directory is.
        const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        // A fatal assertion in a helper leaves only the helper: after a failed write the test is
        // marked as failed but carries on to its next picture.
        ASSERT_TRUE(main->window()->grab().toImage().save(path)) << path.toStdString();
    }
    // Gives null when another view is active. The outcome of the wait is not passed on, so a list
    // that stays empty costs the full eight seconds and the view is still returned.
    ContactsView* openContacts() {
        main->MoveToTab(main->tabContacts());
        settle();
        advance(ContactsView::ACTIVATION_DELAY_MS);
        auto* view = qobject_cast<ContactsView*>(active());
        if (view) waitFor([view] { return view->viewModel() && view->viewModel()->contactsList()->length() > 0; });
        return view;
    }
    static void click(QObject* target) {
        // The cast looks for the dispatcher side of the object at run time; a null target, or one
        // without that side, is passed over silently.
        if (auto* dispatcher = dynamic_cast<platform::EventDispatcher*>(target))
            dispatcher->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
    }
};

TEST_F(ContactsScreenshotTest, ContactsTabMenuAndFilter) {
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->menuDirectories()->btnToggle(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->menuDirectories()->isOpen());
    save(QStringLiteral("contacts_directory_menu.png"));
    QTest::mouseClick(view->menuDirectories()->btnToggle(), Qt::LeftButton);
    advance(Menu::INTERCEPT_DELAY_MS);
    view->txtFilter()->setText(QStringLiteral("ar"));
    save(QStringLiteral("contacts_filtered.png"));
}

TEST_F(ContactsScreenshotTest, CardsOfAColleagueAndOfAnAddressBookEntry) {
    openContacts();
    const QString id = company->colleagueIds().at(0);
    // The name is a placeholder. Only the ID ties this row to a colleague of the seeded company.
    auto* row = ContactSummary::FromJSON(QStringLiteral(R"({"ID":"%1","Name":"x","Type":6})").arg(id), main.get());
    main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(), QVariant::fromValue(row), 0);
    settle();
    auto* card = qobject_cast<ContactDetailsView*>(active());
    ASSERT_NE(card, nullptr);
    // The card's data comes over a real socket, so this needs waitFor; moving the virtual clock
    // would not bring the reply. isHidden tells whether the button itself was hidden, whatever its
    // parents' state.
    ASSERT_TRUE(waitFor([&] { return !card->btnChat()->isHidden(); }));
    QTest::qWait(300);
    save(QStringLiteral("card_colleague.png"));

    support::FakeAddressBook book;
    book.authorisation = support::FakeAddressBook::Authorisation::Granted;
    support::FakeAddressBook::Entry e = support::FakeAddressBook::entry(7, QStringLiteral("Marguerite"), QStringLiteral("Okonkwo-Lindqvist"));
    // The first and last numbers are the same under different labels, so the picture shows how the
    // card treats a repeated number.
    e.phoneNumbers = {{QStringLiteral("07700 900123"), QStringLiteral("mobile")},
                      {QStringLiteral("01632 960456"), QStringLiteral("home")},
                      {QStringLiteral("07700 900123"), QStringLiteral("work")}};
    // The numbers were assigned straight to the field, so the count is set by hand and has to
    // agree with the three above.
    e.numPhoneNumbers = 3;
    QImage picture(180, 180, QImage::Format_RGB32);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is copied into the entry.
        QPainter p(&picture);
        QLinearGradient g(0, 0, 180, 180);
        g.setColorAt(0, QColor(0xF2B880));
        g.setColorAt(1, QColor(0x8C4A2F));
        p.fillRect(picture.rect(), g);
    }
    e.picture = picture;
    book.entries.append(e);
    main->PopViewFromActiveTab(0);
    settle();
    // The ID is the entry's number 7 from above written as text, which is how the card finds it in
    // the book.
    auto* entry = ContactSummary::FromJSON(QStringLiteral(R"({"ID":"7","Name":"x","Type":14})"), main.get());
    main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(), QVariant::fromValue(entry), 0);
    settle();
    ASSERT_TRUE(waitFor([&] { return book.lookups.size() == 1; }));
    save(QStringLiteral("card_address_book.png"));
}

TEST_F(ContactsScreenshotTest, EditorNewAndWithTheDiscardPrompt) {
    openContacts();
    auto* party = ContactSummary::FromJSON(
        QStringLiteral(R"({"Name":"","Type":0,"Numbers":[{"Number":"01632960999","DisplayNumber":"01632 960999"}]})"), main.get());
    main->LoadView(platform::ViewClass::of<EditContactView>(), QVariant::fromValue(party));
    advance(500);
    auto* editor = qobject_cast<EditContactView*>(active());
    ASSERT_NE(editor, nullptr);
    save(QStringLiteral("editor_new.png"));
    editor->row(QStringLiteral("Name"))->textDisplay()->setText(QStringLiteral("Lakeside Dental"));
    // Qt's setText does not emit textEdited, which is kept for typing by the user, so the signal
    // is sent by hand to make this count as an edit worth a discard prompt.
    Q_EMIT editor->row(QStringLiteral("Name"))->textDisplay()->textEdited(QStringLiteral("Lakeside Dental"));
    click(editor->btnBack());
    settle();
    advance(400);
    save(QStringLiteral("editor_discard_prompt.png"));
}

// The list and a search with results from the demo company, in English and Canadian French.
class ContactsLocaleScreenshotTest : public ContactsScreenshotTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // Set before the base set-up, so that texts read while the shell comes up are already in
        // the chosen language. For fr_CA the chain is fr_CA, then en_GB as the fallback.
        platform::ResourceManager::Instance().setLocaleChain({QString::fromLatin1(GetParam()), QStringLiteral("en_GB")});
        ContactsScreenshotTest::SetUp();
    }
    void TearDown() override {
        ContactsScreenshotTest::TearDown();
        // The resource manager is one shared instance, so the chain is put back for the tests that
        // run after this one.
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
    }
    // For example, contacts_list under fr_CA becomes contacts_list_fr_CA.png.
    QString named(const char* what) const { return QStringLiteral("%1_%2.png").arg(QLatin1String(what), QLatin1String(GetParam())); }
};

TEST_P(ContactsLocaleScreenshotTest, ListAndSearchWithResults) {
    ContactsView* list = openContacts();
    ASSERT_NE(list, nullptr);
    save(named("contacts_list"));

    main->LoadView(platform::ViewClass::of<SearchResultsView>(), {}, 0);
    settle();
    auto* view = qobject_cast<SearchResultsView*>(active());
    ASSERT_NE(view, nullptr);
    view->txtSearch()->setText(QStringLiteral("ar"));
    Q_EMIT view->txtSearch()->textEdited(QStringLiteral("ar"));
    advance(SearchResultsView::SEARCH_DELAY_MS);
    ASSERT_TRUE(waitFor([&] { return view->viewModel()->searchResults()->length() > 0; }));
    save(named("search_results"));
}

INSTANTIATE_TEST_SUITE_P(Locales, ContactsLocaleScreenshotTest, ::testing::Values("en_GB", "fr_CA"));

} // namespace
