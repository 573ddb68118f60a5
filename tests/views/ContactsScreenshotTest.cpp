// Pictures of the contacts tab, the search, the card and the editor against the demo company, for
// a person to look at: written to build/screens.
#include "ContactsFixture.h"

#include "components/ConfigItem.h"
#include "components/Menu.h"
#include "dto/ContactSummary.h"
#include "dto/DeviceAddressBook.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/MouseEvent.h"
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

class PortraitBook : public DeviceAddressBook {
public:
    std::optional<DeviceContact> getContactById(int contactId, bool) override {
        if (contactId != 7) return std::nullopt;
        DeviceContact c;
        c.contactId = 7;
        c.compositeName = QStringLiteral("Marguerite Okonkwo-Lindqvist");
        c.phoneNumbers = {{QStringLiteral("07700 900123"), QStringLiteral("Mobile")},
                          {QStringLiteral("01632 960456"), QStringLiteral("Home")},
                          {QStringLiteral("07700900123"), QStringLiteral("Mobile")}};
        c.numPhoneNumbers = 3;
        QImage picture(180, 180, QImage::Format_RGB32);
        QPainter p(&picture);
        QLinearGradient g(0, 0, 180, 180);
        g.setColorAt(0, QColor(0xF2B880));
        g.setColorAt(1, QColor(0x8C4A2F));
        p.fillRect(picture.rect(), g);
        c.picture = picture;
        return c;
    }
};

class ContactsScreenshotTest : public ContactsFixture {
protected:
    void save(const QString& name) {
        // Layouts run from the event loop, as they would before the phone's next frame.
        QTest::qWait(50);
        settle();
        QCoreApplication::processEvents();
        const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        ASSERT_TRUE(main->window()->grab().toImage().save(path)) << path.toStdString();
    }
    ContactsView* openContacts() {
        main->MoveToTab(main->tabContacts());
        settle();
        advance(ContactsView::ACTIVATION_DELAY_MS);
        auto* view = qobject_cast<ContactsView*>(active());
        if (view) waitFor([view] { return view->viewModel() && view->viewModel()->contactsList()->length() > 0; });
        return view;
    }
    static void click(QObject* target) {
        if (auto* dispatcher = dynamic_cast<platform::EventDispatcher*>(target))
            dispatcher->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
    }
};

TEST_F(ContactsScreenshotTest, ContactsTabMenuAndFilter) {
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    save(QStringLiteral("contacts_list.png"));
    QTest::mouseClick(view->menuDirectories()->btnToggle(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->menuDirectories()->isOpen());
    save(QStringLiteral("contacts_directory_menu.png"));
    QTest::mouseClick(view->menuDirectories()->btnToggle(), Qt::LeftButton);
    advance(Menu::INTERCEPT_DELAY_MS);
    view->txtFilter()->setText(QStringLiteral("ar"));
    save(QStringLiteral("contacts_filtered.png"));
}

TEST_F(ContactsScreenshotTest, SearchWithResults) {
    openContacts();
    main->LoadView(platform::ViewClass::of<SearchResultsView>(), {}, 0);
    settle();
    auto* view = qobject_cast<SearchResultsView*>(active());
    ASSERT_NE(view, nullptr);
    view->txtSearch()->setText(QStringLiteral("ar"));
    Q_EMIT view->txtSearch()->textEdited(QStringLiteral("ar"));
    advance(SearchResultsView::SEARCH_DELAY_MS);
    ASSERT_TRUE(waitFor([&] { return view->viewModel()->searchResults()->length() > 0; }));
    save(QStringLiteral("search_results.png"));
}

TEST_F(ContactsScreenshotTest, CardsOfAColleagueAndOfAnAddressBookEntry) {
    openContacts();
    const QString id = company->colleagueIds().at(0);
    auto* row = ContactSummary::FromJSON(QStringLiteral(R"({"ID":"%1","Name":"x","Type":6})").arg(id), main.get());
    main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(), QVariant::fromValue(row), 0);
    settle();
    auto* card = qobject_cast<ContactDetailsView*>(active());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return !card->btnChat()->isHidden(); }));
    QTest::qWait(300);
    save(QStringLiteral("card_colleague.png"));

    PortraitBook book;
    DeviceAddressBook::setCurrent(&book);
    main->PopViewFromActiveTab(0);
    settle();
    auto* entry = ContactSummary::FromJSON(QStringLiteral(R"({"ID":"7","Name":"x","Type":14})"), main.get());
    main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(), QVariant::fromValue(entry), 0);
    settle();
    save(QStringLiteral("card_address_book.png"));
    DeviceAddressBook::setCurrent(nullptr);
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
    Q_EMIT editor->row(QStringLiteral("Name"))->textDisplay()->textEdited(QStringLiteral("Lakeside Dental"));
    click(editor->btnBack());
    settle();
    advance(400);
    save(QStringLiteral("editor_discard_prompt.png"));
}

} // namespace
