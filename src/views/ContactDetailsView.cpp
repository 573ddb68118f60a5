/*
 * Shows one contact as a card and offers the actions that fit it. The constructor builds the
 * widgets with the action buttons hidden; when creation is complete, load() takes the contact from
 * the navigation data and hands it to showContact(), which makes it the current one. A contact of
 * type User is then requested from the server for a fuller record, while other types go straight
 * on. loadActivity() and setButtons() follow showContact() because both read the current contact.
 * Replies reach the card through guarded pointers, since they can arrive after it is destroyed.
 */
#include "views/ContactDetailsView.h"

#include "Cache.h"
#include "ContactNumberRenderer.h"
#include "Main.h"
#include "Telephony.h"
#include "User.h"
#include "WCF.h"
#include "components/ContactIcon.h"
#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "dto/CallSummary.h"
#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"
#include "dto/DeviceAddressBook.h"
#include "dto/DirectorySummary.h"
#include "enums/DirectoryItemTypes.h"
#include "formatters/CallDateFormatter.h"
#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/ViewNavigator.h"
#include "util/json/JsonEncoder.h"
#include "views/ChatConversationView.h"
#include "views/EditContactView.h"
#include "views/NotificationViewNavigator.h"

#include <QSet>
#include <QUrl>
#include <exception>

using platform::DesignMetrics;

namespace {
QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// Builds one button of the action row. The expanding width lets the buttons on show share the row,
// so a hidden one leaves its room to the others. Without an icon argument no icon source is set.
platform::Button* actionButton(const char* name, const char* textKey, const QString& icon = QString()) {
    auto* b = new platform::Button(resource(textKey));
    b->setObjectName(QString::fromLatin1(name));
    b->setStyleName(QStringLiteral("contactAction"));
    if (!icon.isEmpty()) b->setIconSource(icon);
    b->setFixedHeight(DesignMetrics::px(84));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// Hides a widget and, for a platform component, also takes it out of the layout so that it leaves
// no gap. A plain QWidget fails the cast and has just its visibility changed.
void showInLayout(QWidget* w, bool shown) {
    w->setVisible(shown);
    if (auto* c = qobject_cast<platform::UIComponent*>(w)) c->setIncludeInLayout(shown);
}

// Joins the two presence texts on separate lines when both exist, which fits the two lines the
// presence label may display. With one of them empty the other stands alone without a stray line
// break, and a null contact gives an empty text, which makes showContact() hide the label.
QString presenceText(const ContactSummary* c) {
    if (!c) return QString();
    if (c->PresenceName().isEmpty()) return c->PresenceDetail();
    if (c->PresenceDetail().isEmpty()) return c->PresenceName();
    return c->PresenceName() + QLatin1Char('\n') + c->PresenceDetail();
}

// Label function of the activity list: turns a call record into one line with the kind of call,
// its start and its number. An item that is not a call record gives an empty line.
QString activityText(const QVariant& item) {
    auto* call = item.value<CallSummary*>();
    if (!call) return QString();
    // Only an incoming call can be missed. An incoming call with 0 talk seconds is shown as missed
    // and one with 35 as incoming, while an outgoing call with 0 talk seconds still counts as
    // outgoing.
    const bool missed = !call->IsOutgoing() && call->TalkSeconds() == 0;
    const char* kind = call->IsOutgoing() ? "ContactDetails_Outgoing" : missed ? "ContactDetails_Missed" : "ContactDetails_Incoming";
    CallDateFormatter dates;
    // The display number is preferred and the stored one fills in for it. If both are empty the
    // number and its separator are left out of the line.
    const QString number = call->DisplayNumber().isEmpty() ? call->StoreNumber() : call->DisplayNumber();
    QString text = resource(kind) + QStringLiteral(" \u00B7 ") + dates.format(call->StartTime());
    if (!number.isEmpty()) text += QStringLiteral(" \u00B7 ") + number;
    return text;
}
} // namespace

ContactDetailsView::ContactDetailsView()
    : _numbers(new platform::ArrayCollection(this)),
      _contactCallHistory(new platform::ArrayCollection(this)),
      _contactIcon(new ContactIcon),
      _lblName(new platform::Label),
      _lblPresence(new platform::Label),
      _btnBack(new platform::Button),
      _btnCall(actionButton("btnCall", "ContactDetails_Call", Icons::Dial_48)),
      _btnChat(actionButton("btnChat", "ContactDetails_Chat")),
      _btnEmail(actionButton("btnEmail", "ContactDetails_Email")),
      _btnEdit(actionButton("btnEdit", "ContactDetails_Edit", Icons::Edit_48)),
      _btnAdd(actionButton("btnAdd", "ContactDetails_Add")),
      _btnToggleFavourites(new platform::Button),
      _panelSwitch(new platform::ButtonBar),
      _panels(new platform::ArrayCollection(this)),
      _pnlNumbers(new QWidget),
      _pnlActivity(new QWidget),
      _listNumbers(new platform::List),
      _listActivity(new platform::List),
      _biNumbers(new platform::BusyIndicator),
      _biActivity(new platform::BusyIndicator) {
    setObjectName(QStringLiteral("ContactDetailsView"));
    setTitle(resource("ContactDetails"));

    _btnBack->setObjectName(QStringLiteral("btnBack"));
    _btnBack->setStyleName(QStringLiteral("actionBarButton"));
    _btnBack->setLabel(QStringLiteral("\u2039 ") + resource("Back"));
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnBack_click(); }, this);
    setNavigationContent({_btnBack});
    _btnToggleFavourites->setObjectName(QStringLiteral("btnToggleFavourites"));
    _btnToggleFavourites->setStyleName(QStringLiteral("actionBarButton"));
    _btnToggleFavourites->setIconSource(Icons::Star_Outline_48);
    _btnToggleFavourites->setVisible(false);
    _btnToggleFavourites->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnToggleFavourites_click(); }, this);
    // The action bar shows what it is given; the toggle inside shows only for a contact with an ID.
    auto* favouritesArea = new QWidget;
    auto* favouritesRow = new platform::HorizontalLayout(favouritesArea);
    favouritesRow->addWidget(_btnToggleFavourites);
    setActionContent({favouritesArea});

    // The picture with the name and presence beside it.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("contactHeader"));
    auto* headerRow = new platform::HorizontalLayout(header);
    headerRow->setPaddings(DesignMetrics::px(30), DesignMetrics::px(24), DesignMetrics::px(30), DesignMetrics::px(24));
    headerRow->setGap(DesignMetrics::px(28));
    headerRow->setCrossAlign(platform::BoxLayout::Align::Center);
    _contactIcon->setObjectName(QStringLiteral("contactIcon"));
    _contactIcon->setFixedSize(DesignMetrics::px(180), DesignMetrics::px(180));
    headerRow->addWidget(_contactIcon);
    auto* names = new QWidget;
    auto* namesColumn = new platform::VerticalLayout(names);
    namesColumn->setGap(DesignMetrics::px(8));
    _lblName->setObjectName(QStringLiteral("lblName"));
    _lblName->setStyleName(QStringLiteral("contactCardName"));
    _lblName->setMaxDisplayedLines(2);
    _lblName->setPercentWidth(100);
    _lblPresence->setObjectName(QStringLiteral("lblPresence"));
    _lblPresence->setStyleName(QStringLiteral("contactCardPresence"));
    _lblPresence->setMaxDisplayedLines(2);
    _lblPresence->setPercentWidth(100);
    namesColumn->addWidget(_lblName);
    namesColumn->addWidget(_lblPresence);
    names->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    headerRow->addWidget(names);
    contentLayout()->addWidget(header);

    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("contactActions"));
    auto* actionsRow = new platform::HorizontalLayout(actions);
    actionsRow->setPaddings(DesignMetrics::px(20), 0, DesignMetrics::px(20), DesignMetrics::px(20));
    actionsRow->setGap(DesignMetrics::px(14));
    // The buttons start hidden because no contact is known yet. setButtons() decides which of them
    // to show once the contact has been loaded.
    for (platform::Button* b : {_btnCall, _btnChat, _btnEmail, _btnEdit, _btnAdd}) {
        actionsRow->addWidget(b);
        showInLayout(b, false);
    }
    _btnCall->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnCall_click(); }, this);
    _btnChat->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnChat_click(); }, this);
    _btnEmail->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnEmail_click(); }, this);
    _btnEdit->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Edit(); }, this);
    _btnAdd->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Add(); }, this);
    contentLayout()->addWidget(actions);

    // The order of these labels is tied to showPanel(): entry 0 opens the numbers and entry 1 the
    // activity. Reordering them here without changing showPanel() would open the wrong panel.
    _panels->setSource({resource("ContactDetails_Numbers"), resource("ContactDetails_Activity")});
    _panelSwitch->setObjectName(QStringLiteral("panelSwitch"));
    _panelSwitch->setDataProvider(_panels);
    _panelSwitch->setRequireSelection(true);
    _panelSwitch->setSelectedIndex(0);
    _panelSwitch->setPercentWidth(100);
    _panelSwitch->setFixedHeight(DesignMetrics::px(80));
    _panelSwitch->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event&) { showPanel(_panelSwitch->selectedIndex()); }, this);
    contentLayout()->addWidget(_panelSwitch);

    // Both panels have the same build, a busy indicator above a list that fills the remaining
    // room. The lambda also adds the panel to the content, so the order of the two calls below is
    // the order in the layout.
    auto makePanel = [this](QWidget* panel, const char* name, platform::List* list, const char* listName,
                            platform::BusyIndicator* busy, const char* busyName) {
        panel->setObjectName(QString::fromLatin1(name));
        auto* column = new platform::VerticalLayout(panel);
        column->setCrossAlign(platform::BoxLayout::Align::Center);
        busy->setObjectName(QString::fromLatin1(busyName));
        busy->setFixedSize(DesignMetrics::px(BUSY_INDICATOR_SIZE), DesignMetrics::px(BUSY_INDICATOR_SIZE));
        column->addWidget(busy);
        list->setObjectName(QString::fromLatin1(listName));
        list->setPercentWidth(100);
        list->setPercentHeight(100);
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        column->addWidget(list);
        panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        contentLayout()->addWidget(panel);
    };
    makePanel(_pnlNumbers, "pnlNumbers", _listNumbers, "listNumbers", _biNumbers, "biNumbers");
    makePanel(_pnlActivity, "pnlActivity", _listActivity, "listActivity", _biActivity, "biActivity");
    _listNumbers->setItemRenderer([] { return new ContactNumberRenderer; });
    _listNumbers->setDataProvider(_numbers);
    _listActivity->setLabelFunction(activityText);
    _listActivity->setDataProvider(_contactCallHistory);
    // Sets the starting state directly, without relying on a change event from the switch: the
    // numbers are shown and the activity is hidden, matching the selected index 0.
    showPanel(0);

    // Two moments are used: on reaching the stage the card reads what the view above it returned,
    // and when its creation is complete it loads its contact.
    addEventListener(platform::UIComponent::ADDED_TO_STAGE, [this](platform::Event&) { onAddedToStage(); }, this);
    addEventListener(platform::UIComponent::CREATION_COMPLETE, [this](platform::Event&) { load(); }, this);
}

ContactDetailsView::~ContactDetailsView() = default;

// Passes the directory update request on to the view below when this card is popped, so a change
// made in a view above the card is not lost on the way down. Without a request the returned value
// is invalid.
QVariant ContactDetailsView::createReturnObject() {
    return _requiresDirectoryUpdate ? QVariant(UPDATE_DIRECTORIES) : QVariant();
}

// Picks up the object returned by the view that was popped from above the card. The flag is set
// here and never cleared, so the request lasts as long as this card does.
void ContactDetailsView::onAddedToStage() {
    if (platform::ViewNavigator* nav = navigator())
        if (nav->poppedViewReturnedObject().object.toString() == UPDATE_DIRECTORIES) _requiresDirectoryUpdate = true;
}

// Copies by writing the contact to JSON and reading it back, so the copy shares no number objects
// with the source. The caller must delete the result or give it a parent. A null source gives a
// new empty contact instead of null, so callers can use the result without a check.
ContactSummary* ContactDetailsView::copyContact(const ContactSummary* source) {
    if (!source) return new ContactSummary;
    // The variant type is registered for the non-const pointer, hence the cast; the source is only
    // meant to be read by the encoder.
    ContactSummary* copy = ContactSummary::FromJSON(JsonEncoder(QVariant::fromValue(const_cast<ContactSummary*>(source))).getString());
    // The picture is set separately after the JSON round trip, so that the copy does not depend on
    // the encoded text for it.
    copy->setMobileImage(source->MobileImage());
    return copy;
}

QSharedPointer<ContactSummary> ContactDetailsView::copyOf(const ContactSummary* source) {
    return QSharedPointer<ContactSummary>(copyContact(source));
}

// Accepts two forms of navigation data: a shared pointer, which is the card's own contact from an
// earlier showing, or a raw pointer to the row's contact, which is copied before anything else
// uses it. What follows depends on the type of the contact.
void ContactDetailsView::load() {
    try {
        _listNumbers->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [this](platform::Event& e) { onNumberCommand(e); }, this);
        // The card's own copy is kept in its data, so that a card made again (after the editor
        // above it) still has its contact when the row that opened it is long gone.
        QSharedPointer<ContactSummary> given = data().value<QSharedPointer<ContactSummary>>();
        if (!given) {
            if (auto* row = data().value<ContactSummary*>()) {
                given = copyOf(row);
                setData(QVariant::fromValue(given));
            }
        }
        if (!given) {
            // Without a contact in the data an empty one is shown, which keeps the current contact
            // non-null. The method ends before setButtons(), so the action buttons stay hidden.
            showContact(QSharedPointer<ContactSummary>(new ContactSummary));
            return;
        }
        switch (given->Type()) {
        case DirectoryItemTypes::MobileDeviceContact: {
            std::optional<DeviceContact> record;
            bool isNumber = false;
            // The address book is looked up by an integer, so the text ID must convert completely.
            // An ID of "42" is looked up as 42, while one with letters in it skips the lookup and
            // the contact is shown as given.
            const int id = given->ID().toInt(&isNumber);
            if (DeviceAddressBook* book = DeviceAddressBook::current(); book && isNumber) record = book->getContactById(id, true);
            // An entry the address book no longer has is shown as the row had it.
            showContact(record ? QSharedPointer<ContactSummary>(ContactSummary::FromDeviceContact(*record)) : given);
            loadActivity();
            setButtons();
            break;
        }
        case DirectoryItemTypes::User: {
            // The contact at hand is shown straight away so that the card is not empty while the
            // server answers. The activity and the buttons wait for onUserContact(), because the
            // fuller record may change which of them fit.
            showContact(given);
            if (const WCF::Token token = WCF::Instance().GetUserContact(given->ID())) {
                // The reply can come after the user has left the card. The guarded pointer is then
                // null and the reply is dropped.
                QPointer<ContactDetailsView> self(this);
                token->addResponder({[self](const platform::net::ResultEvent& e) { if (self) self->onUserContact(e); },
                                     [](const platform::net::FaultEvent& f) { WCF::HandleError(f); }});
            } else {
                // Without a session the card still offers what the contact it was given allows.
                loadActivity();
                setButtons();
            }
            break;
        }
        default:
            showContact(given);
            loadActivity();
            setButtons();
            break;
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactDetailsView.load: exception - {0}"), e.what());
    }
}

// Makes a contact the current one and refreshes whatever shows it: picture, name, presence and
// numbers. The member is assigned first because the lines below, and bindNumbers(), read it. The
// contact must not be null. It can run twice for one card, first with the given contact and again
// with the server's record.
void ContactDetailsView::showContact(QSharedPointer<ContactSummary> contact) {
    _contact = std::move(contact);
    _contactIcon->setContact(nullptr);
    _contactIcon->setContact(_contact.data());
    _lblName->setText(_contact->Name());
    const QString presence = presenceText(_contact.data());
    _lblPresence->setText(presence);
    showInLayout(_lblPresence, !presence.isEmpty());
    // Kept in the data too: what the card hands on (the editor's prefill, the chat's contact)
    // stays alive while the card is in its tab's stack.
    setData(QVariant::fromValue(_contact));
    bindNumbers();
}

// Keeps the order of the contact and compares the texts exactly: 100, 200, 100 gives 100 and 200,
// whereas two spellings of the same number both stay. Null entries are skipped. The returned
// pointers are the contact's own objects, not copies, so they must not be used after the contact
// is gone.
QList<ContactNumber*> ContactDetailsView::distinctNumbers(const ContactSummary* contact) {
    QList<ContactNumber*> kept;
    if (!contact) return kept;
    QSet<QString> seen;
    for (ContactNumber* n : contact->Numbers()) {
        if (!n || seen.contains(n->Number())) continue;
        seen.insert(n->Number());
        kept.append(n);
    }
    return kept;
}

// Fills the numbers list from the current contact, so it has to run again whenever the contact is
// replaced. The busy indicator goes even if there are no numbers, since nothing more is awaited.
void ContactDetailsView::bindNumbers() {
    QVariantList items;
    for (ContactNumber* n : distinctNumbers(_contact.data())) items.append(QVariant::fromValue(n));
    _numbers->setSource(items);
    _biNumbers->setVisible(false);
}

// Replaces the contact by the server's fuller record. A blank reply keeps the one already shown.
void ContactDetailsView::onUserContact(const platform::net::ResultEvent& event) {
    try {
        if (!event.result.trimmed().isEmpty()) {
            QSharedPointer<ContactSummary> fuller(ContactSummary::FromJSON(event.result));
            showContact(fuller);
        }
    } catch (const std::exception& e) {
        // A reply that is not a contact leaves the contact the card was given.
        LogHelper::error(QStringLiteral("ContactDetailsView.onUserContact: exception - {0}"), e.what());
    }
    // These two calls stand outside the try block on purpose of order: whether the reply was
    // usable, blank or broken, the activity and the buttons are then worked out from the contact
    // that is current.
    loadActivity();
    setButtons();
}

// Prefers the cached call history, which saves a request, and asks the server when the cache has
// no records. Both ways end in matchActivity(), but they differ in who owns the records: cached
// ones are merely pointed at, fetched ones are taken over by the card.
void ContactDetailsView::loadActivity() {
    try {
        const QVariant cached = Cache::Instance().Get(Cache::KEY_CALL_HISTORY);
        QVariantList records = cached.toList();
        // The cached value may be a plain list or a collection. For a collection its source list
        // is used, which replaces whatever the list conversion gave.
        if (auto* collection = cached.value<platform::ArrayCollection*>()) records = collection->source();
        if (!records.isEmpty()) {
            setActivity(records);
            return;
        }
        if (const WCF::Token token = WCF::Instance().GetCallHistory()) {
            QPointer<ContactDetailsView> self(this);
            token->addResponder({[self](const platform::net::ResultEvent& e) { if (self) self->onCallHistory(e); },
                                 [self](const platform::net::FaultEvent& f) { if (self) self->onCallHistoryFault(f); }});
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactDetailsView.loadActivity: exception - {0}"), e.what());
    }
}

// Takes over a freshly fetched page of call records. The records to keep are picked before the
// loop because matching reads them, and the loop deletes those that were not picked.
void ContactDetailsView::onCallHistory(const platform::net::ResultEvent& event) {
    if (event.result.isEmpty()) return;
    try {
        const std::optional<QVariantList> records = CallSummary::ArrayFromJSON(event.result);
        const QVariantList all = records.value_or(QVariantList());
        const QVariantList matched = matchActivity(all, _contact.data());
        // This page is the card's own (it does not go into the cache): what is not shown goes at once.
        for (const QVariant& r : all) {
            auto* call = r.value<CallSummary*>();
            if (!call) continue;
            // A kept record becomes a child of the card and is deleted together with it. The list
            // model holds just pointers, so it would not free them.
            if (matched.contains(r)) call->setParent(this);
            else delete call;
        }
        _contactCallHistory->setSource(matched);
        _biActivity->setVisible(false);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactDetailsView.onCallHistory: exception - {0}"), e.what());
        _biActivity->setVisible(false);
    }
}

// Besides reporting the fault this ends the busy state, as no list will follow from this request.
void ContactDetailsView::onCallHistoryFault(const platform::net::FaultEvent& event) {
    LogHelper::error(QStringLiteral("Error fetching call history: {0}"), event.fault.faultDetail);
    WCF::HandleError(event);
    _biActivity->setVisible(false);
}

// The cache's records belong to the call history; the card only points at them.
void ContactDetailsView::setActivity(const QVariantList& records) {
    _contactCallHistory->setSource(matchActivity(records, _contact.data()));
    _biActivity->setVisible(false);
}

// Picks the call records that belong to a contact, keeping their order. A User is matched by ID,
// so calls on any of that user's numbers count. Other types are matched by number: with the
// numbers 100 and 200, records stored under 200 and 300 give just the first. The result points at
// the same records as the input, so ownership does not change.
QVariantList ContactDetailsView::matchActivity(const QVariantList& records, const ContactSummary* contact) {
    QVariantList out;
    if (records.isEmpty() || !contact) return out;
    const bool isUser = contact->Type() == DirectoryItemTypes::User;
    const QList<ContactNumber*> numbers = contact->Numbers();
    // Without numbers a contact of another type cannot match a call, so the records need not be
    // searched. A User goes on, because the ID is enough.
    if (!isUser && numbers.isEmpty()) return out;
    QSet<QString> wanted;
    for (const ContactNumber* n : numbers)
        if (n) wanted.insert(n->Number());
    for (const QVariant& r : records) {
        auto* call = r.value<CallSummary*>();
        if (!call) continue;
        // The null test comes first because a null user ID compares equal to an empty contact ID,
        // which would give calls without a user to such a contact. The stored number is compared
        // as exact text.
        const bool match = isUser ? !call->UserID().isNull() && call->UserID().compare(contact->ID(), Qt::CaseInsensitive) == 0
                                  : wanted.contains(call->StoreNumber());
        if (match) out.append(r);
    }
    return out;
}

// Works out which actions fit the current contact. For example, a contact with one number, no ID,
// no e-mail address and a type other than User gets Call and Add, while Chat, E-mail, Edit and the
// favourites toggle stay hidden.
void ContactDetailsView::setButtons() {
    const ContactSummary* c = _contact.data();
    if (!c) return;
    const bool hasNumbers = !c->Numbers().isEmpty();
    const bool hasId = !c->ID().isEmpty();
    // Editing needs a contact of type Contact whose directory is found among the current user's
    // directories and is not read-only. If there is no user, or the directory is not in the list,
    // the card stays read-only.
    bool editable = false;
    if (c->Type() == DirectoryItemTypes::Contact) {
        if (const User* user = User::CurrentUser())
            for (const DirectorySummary* d : user->Directories())
                if (d && d->ID() == c->DirectoryID()) {
                    editable = !d->IsReadOnly();
                    break;
                }
    }
    showInLayout(_btnCall, hasNumbers);
    showInLayout(_btnChat, c->Type() == DirectoryItemTypes::User);
    showInLayout(_btnEmail, !c->Email().isEmpty());
    showInLayout(_btnEdit, editable);
    // Adding is offered for a contact that has no ID, and it needs at least one number to be worth
    // storing.
    showInLayout(_btnAdd, !hasId && hasNumbers);
    _btnToggleFavourites->setVisible(hasId);
    showFavouriteState();
    _loaded = true;
}

// The solid star marks a contact that is in the favourites, where a press removes it; the outline
// star marks one that a press would add.
void ContactDetailsView::showFavouriteState() {
    if (_contact) _btnToggleFavourites->setIconSource(_contact->IsInFavourites() ? Icons::Star_Solid_48 : Icons::Star_Outline_48);
}

// Shows the panel whose index is given and hides the other. An index other than 0 or 1, such as -1
// for no selection, hides both.
void ContactDetailsView::showPanel(int index) {
    showInLayout(_pnlNumbers, index == 0);
    showInLayout(_pnlActivity, index == 1);
}

// Handles the commands raised by the rows of the numbers list. Only "select" starts a call, and
// the contact is passed along with the number; other commands and other event types are ignored.
void ContactDetailsView::onNumberCommand(platform::Event& event) {
    auto* command = dynamic_cast<ListItemCommandEvent*>(&event);
    if (!command || command->Command != QLatin1String("select")) return;
    try {
        if (auto* number = command->ItemData.value<ContactNumber*>()) Telephony::Call(number, _contact.data());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactDetailsView.onNumberCommand: exception - {0}"), e.what());
    }
}

void ContactDetailsView::btnCall_click() {
    try {
        if (_contact) _contact->Call();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactDetailsView.btnCall_click: exception - {0}"), e.what());
    }
}

void ContactDetailsView::btnChat_click() {
    // The button is hidden for other types, but the type is checked again here so that a
    // conversation is never opened for a contact that is not a User.
    if (!_contact || _contact->Type() != DirectoryItemTypes::User) {
        Main::Instance().Alert(resource("InvalidChatContactType"), 5000);
        return;
    }
    // The conversation outlives this card (leaving the tab discards it): it gets a contact of its own.
    Main& main = Main::Instance();
    ContactSummary* forChat = copyContact(_contact.data());
    // The copy has no owner until this line. With the chat tab as its parent it lives as long as
    // that tab, independently of the card.
    forChat->setParent(main.tabChat());
    main.LoadTabView(main.tabChat(), platform::ViewClass::of<ChatConversationView>(), QVariant::fromValue(forChat), 0,
                     main.tabContacts());
}

// Decoded mode takes the address literally. A percent sign becomes %25 instead of starting an
// escape, and a question mark stays part of the address instead of opening the query part of the
// link. Spaces around the address are trimmed first.
QUrl ContactDetailsView::mailtoUrl(const QString& email) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(email.trimmed(), QUrl::DecodedMode);
    return url;
}

void ContactDetailsView::btnEmail_click() {
    if (_contact && !_contact->Email().isEmpty()) platform::net::UrlOpener::open(mailtoUrl(_contact->Email()));
}

// Opens the editor with the numeric ID, whereas Add() opens the same view with the contact object
// itself, whose details can prefill a new entry. The two kinds of data must stay distinct.
void ContactDetailsView::Edit() {
    if (_contact) Main::Instance().LoadView(platform::ViewClass::of<EditContactView>(), _contact->ID().toInt());
}

void ContactDetailsView::Add() {
    if (_contact) Main::Instance().LoadView(platform::ViewClass::of<EditContactView>(), QVariant::fromValue(_contact.data()));
}

// If the card was opened on behalf of a tab that is not the current one, Back switches to that tab
// and pops nothing here. Otherwise it pops this one view from the active tab.
void ContactDetailsView::btnBack_click() {
    Main& main = Main::Instance();
    NotificationViewNavigator* returnTab = Main::tabOf(navigationContext());
    if (returnTab && !main.isCurrentTab(returnTab)) main.MoveToTab(returnTab);
    else main.PopViewFromActiveTab(1);
}

// Adds the contact to the user's favourites or removes it. The contact's flag and the star change
// after the server has confirmed, not on the press, so a refused request leaves both as they were.
void ContactDetailsView::btnToggleFavourites_click() {
    User* user = User::CurrentUser();
    DirectorySummary* favourites = user ? user->FavouritesDirectory() : nullptr;
    if (!favourites || !_contact) return;
    // Disabled while the request is under way, so a second press cannot send the opposite or the
    // same change again.
    _btnToggleFavourites->setEnabled(false);
    // The direction is fixed before sending and captured by the reply, so the new state follows
    // from what was asked: after a removal the flag becomes false, after an addition true.
    const bool removing = _contact->IsInFavourites();
    WCF& wcf = WCF::Instance();
    const WCF::Token token = removing ? wcf.RemoveFromDirectory(favourites->ID(), _contact.data())
                                      : wcf.AddToDirectory(favourites->ID(), _contact.data());
    if (!token) {
        // Nothing was sent (no session): the user may try again.
        _btnToggleFavourites->setEnabled(true);
        return;
    }
    QPointer<ContactDetailsView> self(this);
    // This shared pointer keeps the contact alive until the reply, even if the card is closed
    // before it comes. The flag is therefore updated first, and the card's existence is checked
    // just for the parts that touch widgets.
    QSharedPointer<ContactSummary> shown = _contact;
    token->addResponder({[self, shown, removing](const platform::net::ResultEvent&) {
                             shown->setIsInFavourites(!removing);
                             if (!self) return;
                             self->_btnToggleFavourites->setEnabled(true);
                             self->showFavouriteState();
                             Main::Instance().RefreshUser();
                         },
                         // A refused change is not reported; the toggle stays off for this card.
                         [](const platform::net::FaultEvent&) {}});
}
