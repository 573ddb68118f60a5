/*
 * Lists the contacts of one directory and lets the user switch directory, filter by name, and call
 * contacts or change favourites. An activation starts a short timer, after which start() finds or
 * creates the view model, fills the directory menu, settles the selected directory and calls
 * loadContacts(). That method asks either the server or the device's address book, and the answer
 * later replaces the rows in the model. Each load has a generation number, by which late server
 * replies are recognised and dropped. On deactivation the model goes into the navigation data, so
 * the directory and scroll position survive.
 */
#include "views/ContactsView.h"

#include "ContactRenderer.h"
#include "Constants.h"
#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "Main.h"
#include "Preferences.h"
#include "User.h"
#include "WCF.h"
#include "components/Icons.h"
#include "components/TabRootButtons.h"
#include "components/ListItemCommandEvent.h"
#include "components/Menu.h"
#include "components/MenuItemEvent.h"
#include "components/PullDownList.h"
#include "dto/ContactSummary.h"
#include "dto/DeviceAddressBook.h"
#include "dto/DirectorySummary.h"
#include "enums/DirectoryItemTypes.h"
#include "logging/LogHelper.h"
#include "platform/ane/kit/AddressBook.h"
#include "platform/ane/kit/AddressBookEvent.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Timer.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "viewModels/ContactsViewData.h"
#include "views/EditContactView.h"
#include "views/NotificationViewNavigator.h"
#include "views/SearchResultsView.h"
#include "views/settings/SoftphoneSettingsView.h"

#include <QLineEdit>
#include <exception>

using platform::DesignMetrics;

namespace {
QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// The directory types of the menu.
constexpr int kContactDirectory = 0;
constexpr int kFavouritesDirectory = 1;
constexpr int kBusinessUnit = 2;
constexpr int kMobileContactDirectory = 3;

using platform::ane::kit::AddressBook;
using platform::ane::kit::AddressBookEvent;

AddressBook& addressBook() { return AddressBook::Instance(); }

// An entry with neither a first nor a last name is left out, whatever else it names.
bool named(const platform::ane::kit::AddressBookEntry& entry) {
    return !entry.firstName.isEmpty() || !entry.lastName.isEmpty();
}

} // namespace

ContactsView::ContactsView()
    : _listContacts(new PullDownList),
      _menuDirectories(new Menu),
      _txtFilter(new QLineEdit),
      _gridError(new platform::Label),
      _btnSearch(TabRootButtons::iconButton("btnSearch", Icons::Search_36_White, "Search")),
      _btnAdd(TabRootButtons::iconButton("btnAdd", Icons::Add_36_White, "ContactDetails_Add")),
      _btnDialpad(TabRootButtons::iconButton("btnDialpad", Icons::Dialpad_36_White, "Dialpad")),
      _btnSoftphone(TabRootButtons::iconButton("btnSoftphone", Icons::SoftphoneError_36, "Dialpad_SoftphoneError")) {
    setObjectName(QStringLiteral("ContactsView"));
    setTitle(resource("Contacts"));

    // The action bar shows what it is given; the softphone-error button inside shows only while
    // the softphone is meant to be up and is not.
    auto* softphoneArea = new QWidget;
    auto* softphoneRow = new platform::HorizontalLayout(softphoneArea);
    softphoneRow->addWidget(_btnSoftphone);
    // Hidden until updateSoftphoneButton() has checked the connection during an activation.
    _btnSoftphone->setVisible(false);
    setNavigationContent({_btnDialpad, softphoneArea});
    setActionContent({_btnSearch, _btnAdd});
    _btnSearch->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        Main::Instance().LoadView(platform::ViewClass::of<SearchResultsView>(), {}, 0);
    }, this);
    _btnAdd->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Add(); }, this);
    _btnDialpad->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        Main::Instance().showDialerView({}, Main::Instance().tabContacts());
    }, this);
    _btnSoftphone->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        Main::Instance().LoadView(platform::ViewClass::of<SoftphoneSettingsView>());
    }, this);

    // The directory menu above the filter; opened, it takes the room of the rows beneath it.
    _menuDirectories->setObjectName(QStringLiteral("menuDirectories"));
    // The menu reads its text from the entry's Name property, so buildDirectoryMenu() has to give
    // its own entries a name.
    _menuDirectories->setLabelField(QStringLiteral("Name"));
    _menuDirectories->setIconFunction(&ContactsView::getDirectoryIcon);
    _menuDirectories->setPercentWidth(100);
    _menuDirectories->addEventListener(MenuItemEvent::ITEM_SELECTED, [this](platform::Event& e) { onMenuPick(e); }, this);
    contentLayout()->addWidget(_menuDirectories);
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("contactsHead"));
    auto* headColumn = new platform::VerticalLayout(head);
    headColumn->setPaddings(DesignMetrics::px(20), DesignMetrics::px(14), DesignMetrics::px(20), DesignMetrics::px(14));
    headColumn->setCrossAlign(platform::BoxLayout::Align::Justify);
    _txtFilter->setObjectName(QStringLiteral("txtFilter"));
    _txtFilter->setPlaceholderText(resource("Contacts_Filter"));
    _txtFilter->setClearButtonEnabled(true);
    _txtFilter->setFixedHeight(DesignMetrics::px(72));
    _txtFilter->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #C9CED4; border-radius: %1px; padding: 0 %2px;"
                                             " background: #FFFFFF; color: #1F2A36; font-size: %3px; }")
                                  .arg(DesignMetrics::px(12)).arg(DesignMetrics::px(18)).arg(DesignMetrics::px(30)));
    // Typing just applies the filter again to the contacts already loaded; it sends no request.
    connect(_txtFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    headColumn->addWidget(_txtFilter);
    contentLayout()->addWidget(head);

    _gridError->setObjectName(QStringLiteral("gridError"));
    _gridError->setStyleName(QStringLiteral("contactsMessage"));
    _gridError->setMaxDisplayedLines(3);
    _gridError->setPercentWidth(100);
    // The message starts hidden and outside the layout, the same state that setError() produces
    // for an empty text.
    _gridError->setVisible(false);
    _gridError->setIncludeInLayout(false);
    contentLayout()->addWidget(_gridError);

    _listContacts->setObjectName(QStringLiteral("listContacts"));
    _listContacts->setPercentWidth(100);
    _listContacts->setPercentHeight(100);
    _listContacts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Rows opened from this list bring the user back to it.
    _listContacts->setItemRenderer([] {
        auto* row = new ContactRenderer;
        row->ReturnTab = Main::Instance().tabContacts();
        return row;
    });
    // Pulling the list down loads the current directory again, with the same steps as choosing it
    // in the menu.
    _listContacts->addEventListener(PullDownList::DATA_REFRESH, [this](platform::Event&) { loadContacts(); }, this);
    contentLayout()->addWidget(_listContacts);

    addEventListener(platform::View::VIEW_ACTIVATE, [this](platform::Event&) { onActivate(); }, this);
    addEventListener(platform::View::VIEW_DEACTIVATE, [this](platform::Event&) { onDeactivate(); }, this);
}

ContactsView::~ContactsView() = default;

// Chooses the menu icon by directory type. An unknown type falls back to the contact icon, and an
// entry that is not a directory gets no icon.
QString ContactsView::getDirectoryIcon(const QVariant& entry) {
    const auto* directory = entry.value<DirectorySummary*>();
    if (!directory) return QString();
    switch (directory->Type()) {
    case kBusinessUnit: return Icons::Office_36;
    case kMobileContactDirectory: return Icons::Mobile_36;
    case kFavouritesDirectory: return Icons::Star_Outline_Grey_36;
    case kContactDirectory:
    default: return Icons::Contact_Unknown;
    }
}

// Decides whether a row is shown. A contact without a name is hidden even while the filter is
// empty. Otherwise the text may stand anywhere in the name in either case: "ANN" finds "Joanna".
// The text is not trimmed, so a typed space must be matched too.
bool ContactsView::filterContact(const QVariant& item, const QString& text) {
    const auto* contact = item.value<ContactSummary*>();
    if (!contact || contact->Name().isEmpty()) return false;
    return text.isEmpty() || contact->Name().contains(text, Qt::CaseInsensitive);
}

// A missing softphone or a missing call handler counts as not connected, so the error button also
// appears when the softphone is enabled but was never created.
bool ContactsView::SipIsConnected() const {
    ISoftphone* softphone = ISoftphone::Instance();
    ISIPCallHandler* handler = softphone ? softphone->SIPHandler() : nullptr;
    return handler && handler->isConnected();
}

void ContactsView::Add() {
    Main::Instance().LoadTabView(Main::Instance().tabContacts(), platform::ViewClass::of<EditContactView>());
}

// The button is a warning, so it needs both conditions: the user has enabled the softphone and it
// has no connection. A softphone that is switched off raises no warning.
void ContactsView::updateSoftphoneButton() {
    const bool down = Preferences::GetCurrentPreferences(QStringLiteral("ContactsView")).IsSoftphoneEnabled && !SipIsConnected();
    _btnSoftphone->setVisible(down);
}

void ContactsView::onActivate() {
    // The rows raise their commands on the list that holds them, inside the pull-down list.
    platform::List* rows = _listContacts->lbItems();
    // The view can be activated many times during its life, but the listener must be attached
    // once. A second one would run each row command twice, for example placing two calls for one
    // tap.
    if (!_commandsAttached && !rows->hasEventListener(ListItemCommandEvent::COMMAND_EVENT)) {
        rows->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [this](platform::Event& e) { onCommand(e); }, this);
        _commandsAttached = true;
    }
    updateSoftphoneButton();
    // The work of an activation waits until the screen is on show.
    if (_startTimer) _startTimer->deleteLater();
    _startTimer = platform::Timer::singleShot(ACTIVATION_DELAY_MS, this, [this] { start(); });
}

// Prepares the screen after the activation delay. It runs on first showing and on every return;
// what differs is whether the model is created or taken back from the navigation data.
void ContactsView::start() {
    try {
        // onDeactivate() stores the model in the data, so finding one there means that the user
        // has been here before.
        const bool returning = data().value<QSharedPointer<ContactsViewData>>() != nullptr;
        if (!returning) {
            _model.reset(new ContactsViewData);
            // The directory chosen in an earlier run of the application is read back. If nothing
            // is stored the ID stays empty, and loadDirectorySelection() then picks a default.
            const QVariant stored = persistenceManager().getProperty(CURRENT_DIRECTORY);
            _model->setDirectoryID(stored.isValid() ? stored.toString() : QString());
        } else {
            _model = data().value<QSharedPointer<ContactsViewData>>();
        }
        // The filter belongs to the model's collection, so it is attached before the collection is
        // bound to the list. A nameless contact in a model that is taken back is then never shown.
        attachFilter();
        _menuDirectories->setDataProvider(_model->directoryList());
        _listContacts->setDataProvider(_model->contactsList());
        setError(QString());
        // The screen made again after the one above it was popped shows where the user left it.
        if (returning) {
            // The returning model still holds its earlier menu and contacts, so the selection and
            // the scroll position can be restored at once. The steps below then refresh both for a
            // returning screen too.
            loadDirectorySelection();
            platform::callLater(this, [this] { restoreScroll(); });
        }
        // The order of these three calls matters: the selection is searched in the menu that is
        // built first, and loading uses the directory ID that the selection settles.
        buildDirectoryMenu();
        loadDirectorySelection();
        loadContacts();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactsView.start: exception - {0}"), e.what());
    }
}

// Stops pending work and keeps what is needed for a return. The directory ID is also written to
// the persistent store, whereas the scroll position is kept just in the model.
void ContactsView::onDeactivate() {
    if (_startTimer) _startTimer->stop();
    // The address book is shared and lives longer than this screen, so its listeners are taken off
    // here. Otherwise its answers would still reach a screen that is not on show.
    // loadAddressBook() attaches them again when needed.
    for (const QString& type : {AddressBookEvent::AUTHORISATION_CHANGED, AddressBookEvent::LIST_RESULT, AddressBookEvent::LIST_ERROR})
        addressBook().removeEventListeners(type, this);
    if (!_model) return;  // left before the view model existed: nothing to keep
    try {
        _model->setScrollY(_listContacts->scrollY());
        setData(QVariant::fromValue(_model));
        // Once the user is gone (signed out, the device wiped) nothing of theirs is written back.
        if (!User::CurrentUser()) return;
        persistenceManager().setProperty(CURRENT_DIRECTORY, _model->directoryID());
        persistenceManager().save();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactsView.onDeactivate: exception - {0}"), e.what());
    }
}

// The collection belongs to the model, which can outlive this view in the navigation data. The
// filter function therefore captures a guarded pointer to the text field and not the view. If the
// field is gone the text counts as empty, and contacts with a name stay visible.
void ContactsView::attachFilter() {
    QPointer<QLineEdit> filter = _txtFilter;
    _model->contactsList()->setFilterFunction([filter](const QVariant& item) {
        return filterContact(item, filter ? filter->text() : QString());
    });
    _model->contactsList()->refresh();
}

void ContactsView::applyFilter() {
    // Text can be typed before start() has created the model. Nothing is lost by returning then,
    // because attachFilter() reads the field when it refreshes.
    if (_model) _model->contactsList()->refresh();
}

void ContactsView::restoreScroll() {
    if (_model) _listContacts->setScrollY(_model->scrollY());
}

// An empty text clears the message and also gives its room back to the list.
void ContactsView::setError(const QString& text) {
    _gridError->setText(text);
    _gridError->setVisible(!text.isEmpty());
    _gridError->setIncludeInLayout(!text.isEmpty());
}

// Builds the menu in a fixed order: the entry for all users, then the user's directories that have
// records, then the device's address book where supported. With a personal directory of 12
// records, empty favourites and an address book, the menu has three entries, at indexes 0 to 2.
// Without a current user the menu is left as it is.
void ContactsView::buildDirectoryMenu() {
    User* user = User::CurrentUser();
    if (!user) return;
    QVariantList entries;
    auto* site = new DirectorySummary;
    site->setID(Constants::SITE_DIRECTORY_ID);
    site->setType(kBusinessUnit);
    site->setName(resource("AllUsers"));
    entries.append(QVariant::fromValue(site));
    for (DirectorySummary* d : user->Directories()) {
        if (!d) continue;
        // The user's own records carry these names from now on, so other screens agree.
        if (d->IsPersonal()) d->setName(resource("PersonalContacts"));
        if (d->Type() == kFavouritesDirectory) d->setName(resource("Favourites"));
        // An empty directory is left out of the menu. If it was the stored choice,
        // loadDirectorySelection() does not find it and falls back to the first entry.
        if (d->RecordCount() > 0) entries.append(QVariant::fromValue(d));
    }
    if (addressBook().isSupported()) {
        auto* local = new DirectorySummary;
        local->setID(Constants::LOCAL_DIRECTORY_ID);
        local->setIsPersonal(true);
        // Marked as read-only, since this entry stands for the contacts of the device and not for
        // a directory on the server.
        local->setIsReadOnly(true);
        local->setType(kMobileContactDirectory);
        const bool android = platform::PlatformProfile::manufacturer().contains(QLatin1String("android"), Qt::CaseInsensitive);
        local->setName(resource(android ? "AndroidContacts" : "IPhoneContacts"));
        entries.append(QVariant::fromValue(local));
    }
    _model->replaceDirectories(entries);
    // The address book was appended last, so its index is the number of entries minus one: 2 in a
    // menu of three.
    if (_model->directoryID() == Constants::LOCAL_DIRECTORY_ID && addressBook().isSupported())
        _menuDirectories->setSelectedIndex(int(entries.size()) - 1);
}

// Makes the menu and the model agree on one directory. An empty or all-zero ID is first replaced
// by the user's business unit. If the resulting ID is in the menu that entry is selected; if not,
// the first entry is selected and its ID goes into the model, so that the rows loaded next match
// the entry shown.
void ContactsView::loadDirectorySelection() {
    QString id = _model->directoryID();
    if (id.isEmpty() || id == EMPTY_GUID) {
        if (const User* user = User::CurrentUser()) id = user->BusinessUnitID();
        _model->setDirectoryID(id);
    }
    platform::ArrayCollection* menu = _model->directoryList();
    for (int i = 0; i < menu->length(); ++i) {
        const auto* d = menu->getItemAt(i).value<DirectorySummary*>();
        if (d && d->ID() == id) {
            _menuDirectories->setSelectedIndex(i);
            return;
        }
    }
    // With an empty menu there is nothing to select, and the ID in the model stays as it is.
    if (menu->length() == 0) return;
    _menuDirectories->setSelectedIndex(0);
    if (const auto* first = menu->getItemAt(0).value<DirectorySummary*>()) _model->setDirectoryID(first->ID());
}

// Starts a fresh load of the current directory. The old rows are removed first, so contacts of the
// previous directory are never shown under the new selection while the answer is awaited.
void ContactsView::loadContacts() {
    // Counted up before anything can return early, so that requests still under way become
    // outdated in every case. If load 4 is waiting and the user picks another directory, this
    // becomes 5, and the reply that carries 4 is ignored.
    const int generation = ++_loadGeneration;
    setError(QString());
    _model->replaceContacts({});
    const QString id = _model->directoryID();
    if (id.isEmpty()) return;
    try {
        // The address book answers through events, not through a server token, so it has a path of
        // its own.
        if (id == Constants::LOCAL_DIRECTORY_ID) {
            loadAddressBook();
            return;
        }
        WCF& wcf = WCF::Instance();
        const WCF::Token token = id == Constants::SITE_DIRECTORY_ID ? wcf.GetAllUserItems() : wcf.GetDirectoryItems(id);
        if (token) {
            QPointer<ContactsView> self(this);
            token->addResponder({[self, generation](const platform::net::ResultEvent& e) { if (self) self->onDirectoryReply(e, generation); },
                                 [self, generation](const platform::net::FaultEvent& f) { if (self) self->onDirectoryFault(f, generation); }});
        }
        ShowLoading();
        // A late address-book list no longer reaches a server directory.
        addressBook().removeEventListeners(AddressBookEvent::LIST_RESULT, this);
        addressBook().removeEventListeners(AddressBookEvent::LIST_ERROR, this);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactsView.loadContacts: exception - {0}"), e.what());
    }
}

// Turns a server reply into rows. Both callbacks carry the generation of their request, which is
// compared with the latest one before anything on the screen is touched.
void ContactsView::onDirectoryReply(const platform::net::ResultEvent& event, int generation) {
    // A reply for a directory the user has since left belongs to no list shown.
    if (generation != _loadGeneration || !_model) return;
    // This comes after the generation check, so an outdated reply cannot hide the loading display
    // of the request that replaced it.
    HideLoading();
    if (event.result.isEmpty()) return;
    try {
        const std::optional<QVariantList> entries = ContactSummary::ArrayFromJSON(event.result);
        QVariantList contacts;
        const bool access = addressBook().hasAccess();
        for (const QVariant& v : entries.value_or(QVariantList())) {
            auto* c = v.value<ContactSummary*>();
            if (!c) continue;
            // For a contact that lives on this device the device's own entry is shown in place of
            // the server's record. The server record is deleted once it has been replaced, because
            // it does not enter the model; without access or without a match it is kept.
            if (access && c->Type() == DirectoryItemTypes::MobileDeviceContact) {
                if (ContactSummary* own = fromAddressBook(c->ID())) {
                    delete c;
                    contacts.append(QVariant::fromValue(own));
                    continue;
                }
            }
            contacts.append(v);
        }
        _model->replaceContacts(contacts);
        // Deferred so that the list can take in the new rows first; a scroll position cannot be
        // reached while the rows are missing.
        platform::callLater(this, [this] { restoreScroll(); });
    } catch (const std::exception& e) {
        // A reply that is not a list of contacts leaves the list empty and usable.
        LogHelper::error(QStringLiteral("ContactsView.onDirectoryReply: exception - {0}"), e.what());
    }
}

void ContactsView::onDirectoryFault(const platform::net::FaultEvent& event, int generation) {
    // A fault of an outdated request is dropped without being reported, because the user has moved
    // on and the newer request has its own outcome.
    if (generation != _loadGeneration) return;
    WCF::HandleError(event);
    HideLoading();
}

// Stores the picked directory in the model before loading, as loadContacts() takes the ID from
// there. A pick whose item is not a directory loads the current one again.
void ContactsView::onMenuPick(platform::Event& event) {
    auto* pick = dynamic_cast<MenuItemEvent*>(&event);
    if (!pick || !_model) return;
    if (const auto* d = pick->ItemObject.value<DirectorySummary*>()) _model->setDirectoryID(d->ID());
    loadContacts();
}

// Runs the command of a row and returns a token only if a favourites change was sent. A call is
// started here and needs no follow-up, so it returns null, as do unknown commands and a user
// without a favourites directory. The two output pointers may be null; they are filled just for
// "add" and "remove", before the request is made, so a caller should look at the token first.
std::shared_ptr<platform::net::AsyncToken> ContactsView::runRowCommand(platform::Event& event, bool* added, ContactSummary** subject) {
    auto* command = dynamic_cast<ListItemCommandEvent*>(&event);
    if (!command) return nullptr;
    auto* contact = command->ItemData.value<ContactSummary*>();
    if (!contact) return nullptr;
    if (command->Command == QLatin1String("call")) {
        contact->Call();
        return nullptr;
    }
    const bool add = command->Command == QLatin1String("add");
    if (!add && command->Command != QLatin1String("remove")) return nullptr;
    User* user = User::CurrentUser();
    DirectorySummary* favourites = user ? user->FavouritesDirectory() : nullptr;
    if (!favourites) return nullptr;
    if (added) *added = add;
    if (subject) *subject = contact;
    WCF& wcf = WCF::Instance();
    return add ? wcf.AddToDirectory(favourites->ID(), contact) : wcf.RemoveFromDirectory(favourites->ID(), contact);
}

void ContactsView::onCommand(platform::Event& event) {
    try {
        const std::shared_ptr<platform::net::AsyncToken> token = runRowCommand(event);
        if (!token) return;
        QPointer<ContactsView> self(this);
        token->addResponder({[self](const platform::net::ResultEvent&) {
                                 if (!self || !self->_model) return;
                                 // The position is saved before loadContacts() empties the list.
                                 // onDirectoryReply() reads it back once the rows are there, so
                                 // the user stays at the same place after changing a favourite.
                                 self->_model->setScrollY(self->_listContacts->scrollY());
                                 self->loadContacts();
                             },
                             // A refused change is not reported and changes nothing.
                             [](const platform::net::FaultEvent&) {}});
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactsView.onCommand: exception - {0}"), e.what());
    }
}

// Looks up a contact of this device by the ID the server has for it. The ID must be a whole
// number: "42" is looked up, an ID with letters gives null. The caller owns the returned contact.
ContactSummary* ContactsView::fromAddressBook(const QString& id) {
    bool isNumber = false;
    const int contactId = id.toInt(&isNumber);
    if (!isNumber) return nullptr;
    try {
        // An entry the address book cannot give back keeps the server's record of it.
        const auto entry = addressBook().getContactById(contactId, true);
        return entry ? ContactSummary::FromDeviceContact(DeviceAddressBook::fromEntry(*entry)) : nullptr;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactsView.fromAddressBook: exception - {0}"), e.what());
        return nullptr;
    }
}

// Asks the device for its contacts. With access, the list arrives later in onAddressBookList().
// Without it, permission is requested and the load is repeated if it is granted.
void ContactsView::loadAddressBook() {
    AddressBook& book = addressBook();
    if (book.hasAccess()) {
        // Checked first because loading can happen several times during one activation, and a
        // second listener would handle the same list twice.
        if (!book.hasEventListener(AddressBookEvent::LIST_RESULT))
            book.addEventListener(AddressBookEvent::LIST_RESULT, [this](platform::Event& e) { onAddressBookList(e); }, this);
        if (!book.hasEventListener(AddressBookEvent::LIST_ERROR))
            book.addEventListener(AddressBookEvent::LIST_ERROR, [this](platform::Event&) {
                setError(resource("DeviceContactsLoadError"));
                HideLoading();
            }, this);
        book.getContactListAsync();
        ShowLoading();
        return;
    }
    if (!book.hasEventListener(AddressBookEvent::AUTHORISATION_CHANGED))
        book.addEventListener(AddressBookEvent::AUTHORISATION_CHANGED, [this](platform::Event& e) {
            auto* change = dynamic_cast<AddressBookEvent*>(&e);
            // Only a granted permission starts the load again. loadContacts() then clears the
            // message about denied access, and this time it takes the branch above.
            if (change && change->status == int(AddressBook::Authorisation::Granted)) loadContacts();
        }, this);
    book.requestAccess();
    // Shown straight after the request, while the user's decision may still be open, so the empty
    // list is explained in the meantime and after a refusal.
    setError(resource("DeviceContactsAccessDenied"));
}

// Ends the loading display first, so that it also goes for an empty list. The rows were already
// cleared by loadContacts(), so returning early leaves an empty list and not an old one.
void ContactsView::onAddressBookList(platform::Event& event) {
    HideLoading();
    auto* list = dynamic_cast<AddressBookEvent*>(&event);
    if (!list || !_model || list->entries.isEmpty()) return;
    try {
        QVariantList contacts;
        contacts.reserve(list->entries.size());
        for (const auto& entry : list->entries)
            if (named(entry)) contacts.append(QVariant::fromValue(ContactSummary::FromDeviceContact(DeviceAddressBook::fromEntry(entry))));
        _model->replaceContacts(contacts);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactsView.onAddressBookList: exception - {0}"), e.what());
    }
}
