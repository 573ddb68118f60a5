/*
 * Fills a form from a contact record, writes what the user types straight back into it and sends
 * it to the server through WCF. create() picks the path: a positive id is requested and arrives in
 * onRecord(), which replaces the record object, while other data prepares a new record at once.
 * Both paths take a fresh snapshot, which hasChanged() compares against, and then call
 * showRecord(). The _ready flag holds saving back until the record is complete, and _saving stops
 * a second save while one is under way. Replies go through a QPointer, since the view may be gone
 * when they arrive.
 */
#include "views/EditContactView.h"

#include "Main.h"
#include "User.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "dto/ContactNumber.h"
#include "dto/ContactRecord.h"
#include "dto/ContactSummary.h"
#include "dto/DirectorySummary.h"
#include "logging/LogHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Group.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/VerticalLayout.h"
#include "util/ChangeTracker.h"
#include "views/ContactDetailsView.h"

#include <exception>

using platform::DesignMetrics;

namespace {
// Looks a text up by key in the "resources" bundle; fromLatin1 means the keys must stay within
// Latin-1.
QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}
} // namespace

// The tracker is built from _contact, so _contact must stay declared before _tracker in the class:
// members are initialised in declaration order, not in the order written here.
EditContactView::EditContactView()
    : _contact(new ContactRecord(this)),
      _tracker(std::make_unique<ChangeTracker>(QVariant::fromValue(_contact))),
      _btnBack(new platform::Button),
      _btnSave(new platform::Button),
      _btnDelete(new ConfigItem) {
    setObjectName(QStringLiteral("EditContactView"));
    setTitle(resource("EditContact_Title"));
    setTabBarVisible(false);
    useCustomKeyboardResizing = true;

    _btnBack->setObjectName(QStringLiteral("btnBack"));
    _btnBack->setStyleName(QStringLiteral("actionBarButton"));
    _btnBack->setLabel(QStringLiteral("\u2039 ") + resource("Back"));
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { back(); }, this);
    setNavigationContent({_btnBack});
    _btnSave->setObjectName(QStringLiteral("btnSave"));
    _btnSave->setStyleName(QStringLiteral("actionBarButton"));
    _btnSave->setLabel(resource("Settings_Save"));
    _btnSave->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { saveContact(); }, this);
    setActionContent({_btnSave});

    auto* scroller = new platform::Scroller;
    scroller->setObjectName(QStringLiteral("scroller"));
    auto* group = new platform::Group;
    scroller->setViewport(group);
    scroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroller->setPercentWidth(100);
    scroller->setPercentHeight(100);
    contentLayout()->addWidget(scroller);

    // Labels are set from the directory once it is known (showRecord).
    const QStringList members{QStringLiteral("Name"),   QStringLiteral("Number1"), QStringLiteral("Number2"),
                              QStringLiteral("Number3"), QStringLiteral("Field1"),  QStringLiteral("Field2"),
                              QStringLiteral("Field3"), QStringLiteral("Field4"),  QStringLiteral("Field5")};
    // The member name does three jobs: it makes the row's object name ("Name" gives "rowName"), it
    // is the key for row() and for the captions, and it is the property name on the record. A new
    // row therefore needs the same spelling in showRecord() and in ContactRecord.
    for (const QString& member : members) {
        auto* item = new ConfigItem;
        item->setObjectName(QStringLiteral("row") + member);
        item->setStyleName(QStringLiteral("itemRow"));
        item->setMode(ConfigItemMode::TextBox);
        item->setPercentWidth(100);
        item->setMaxChars(member == QLatin1String("Name") ? 100 : 255);
        if (member.startsWith(QLatin1String("Number"))) item->setSoftKeyboardType(QStringLiteral("phone"));
        // Reads _contact at the moment of the change instead of capturing the pointer, because
        // onRecord() deletes the record and puts another in its place. setProperty() raises no
        // error for an undeclared name: Qt then stores a dynamic property, and the typed text
        // would miss the real member.
        connect(item, &ConfigItem::valueChanged, this, [this, member, item] {
            _contact->setProperty(member.toLatin1().constData(), item->value().toString());
        });
        group->addElement(item);
        _rows.append({member, item});
    }
    _btnDelete->setObjectName(QStringLiteral("btnDelete"));
    _btnDelete->setStyleName(QStringLiteral("itemRow deleteRow"));
    _btnDelete->setMode(ConfigItemMode::Button);
    _btnDelete->setLabel(resource("Delete"));
    _btnDelete->setPercentWidth(100);
    _btnDelete->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { deleteContact(); }, this);
    group->addElement(_btnDelete);

    // The constructor receives no navigation data, so the form is filled when creation completes,
    // where create() reads data().
    addEventListener(platform::UIComponent::CREATION_COMPLETE, [this](platform::Event&) { create(); }, this);
}

// Defined here because the header only forward-declares ChangeTracker, and unique_ptr needs the
// complete type to delete it.
EditContactView::~EditContactView() = default;

// A linear search over the rows; an unknown member name gives null, so callers must check the
// result.
ConfigItem* EditContactView::row(const QString& member) const {
    for (const Row& r : _rows)
        if (r.member == member) return r.item;
    return nullptr;
}

// Returns the update marker once onSaved() or onDeleted() has set the flag, and an empty QVariant
// otherwise, for example after leaving without saving.
QVariant EditContactView::createReturnObject() {
    return _requiresDirectoryUpdate ? QVariant(ContactDetailsView::UPDATE_DIRECTORIES) : QVariant();
}

bool EditContactView::hasChanged() const { return _tracker && _tracker->HasChanged(QVariant::fromValue(_contact)); }

void EditContactView::create() {
    try {
        _saving = false;
        bool isNumber = false;
        const int id = data().toInt(&isNumber);
        // A ContactSummary converts to no number; only a genuine positive id means "edit".
        const bool isId = isNumber && id > 0 && !data().value<ContactSummary*>() && data().canConvert<int>();
        // Data of 42 requests record 42; 0, -1, an empty value or a ContactSummary takes the other
        // branch and starts a new record.
        if (isId) {
            GetContact(id);
        } else {
            newRecord(data());
        }
        // Runs for both branches. While the reply for an id is outstanding, this records and shows
        // the still unfilled record; onRecord() repeats both steps with the loaded one.
        takeSnapshot();
        showRecord();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("EditContactView.create: exception - {0}"), e.what());
    }
}

void EditContactView::GetContact(int recordId) {
    // Cleared before the request and set again only at the end of onRecord(). If no token comes
    // back, the request fails or the reply is unusable, it stays false and saveContact() does
    // nothing.
    _ready = false;
    if (const WCF::Token token = WCF::Instance().GetContactRecord(recordId)) {
        QPointer<EditContactView> self(this);
        token->addResponder({[self](const platform::net::ResultEvent& e) { if (self) self->onRecord(e); },
                             [](const platform::net::FaultEvent& f) { WCF::HandleError(f); }});
    }
}

// Prefills the record before create() takes the snapshot, so the copied number, name and directory
// do not count as changes and Back leaves without a prompt.
void EditContactView::newRecord(const QVariant& data) {
    setTitle(resource("AddContact_Title"));
    if (auto* summary = data.value<ContactSummary*>()) {
        const QList<ContactNumber*> numbers = summary->Numbers();
        // The number has to be set before the name, since the next test compares with Number1. A
        // summary named "0201" whose first number is also "0201" fills Number1 and leaves the name
        // unset, so the user has to enter one before saving.
        if (!numbers.isEmpty() && numbers.first()) _contact->setNumber1(numbers.first()->DisplayNumber());
        // A name that only repeats the number is no name.
        if (summary->Name() != _contact->Number1()) _contact->setName(summary->Name());
    }
    chooseNewRecordDirectory();
    _ready = true;
}

// Takes the first personal directory in the user's list. With no user or no such directory,
// _directory stays null, the record's DirectoryID is left alone and showRecord() uses default
// labels.
void EditContactView::chooseNewRecordDirectory() {
    _directory = nullptr;
    if (const User* user = User::CurrentUser())
        for (DirectorySummary* d : user->Directories())
            if (d && d->IsPersonal()) {
                _directory = d;
                break;
            }
    if (_directory) _contact->setDirectoryID(_directory->ID());
}

// Builds a new tracker from the current record, making its present state the baseline for
// hasChanged(). It must run again whenever _contact points to another object.
void EditContactView::takeSnapshot() { _tracker = std::make_unique<ChangeTracker>(QVariant::fromValue(_contact)); }

void EditContactView::showRecord() {
    // Stands in when no directory is known, or when the one chosen has since been destroyed and
    // the QPointer has become null. It lives on the stack, so labels must not be kept beyond this
    // method.
    DirectorySummary defaults;
    const DirectorySummary* labels = _directory ? _directory.data() : &defaults;
    const QHash<QString, QString> captions{
        {QStringLiteral("Name"), resource("EditContact_Name")},
        {QStringLiteral("Number1"), labels->Tel1_Label()},
        {QStringLiteral("Number2"), labels->Tel2_Label()},
        {QStringLiteral("Number3"), labels->Tel3_Label()},
        {QStringLiteral("Field1"), labels->Field1_Label()},
        {QStringLiteral("Field2"), labels->Field2_Label()},
        {QStringLiteral("Field3"), labels->Field3_Label()},
        {QStringLiteral("Field4"), labels->Field4_Label()},
        {QStringLiteral("Field5"), labels->Field5_Label()}};
    for (const Row& r : _rows) {
        r.item->setLabel(captions.value(r.member));
        r.item->setValue(_contact->property(r.member.toLatin1().constData()).toString());
    }
    // Delete is offered only for a record with a positive id; leaving it out of the layout as well
    // closes the gap a merely hidden row would keep.
    _btnDelete->setVisible(_contact->Id() > 0);
    _btnDelete->setIncludeInLayout(_contact->Id() > 0);
}

void EditContactView::onRecord(const platform::net::ResultEvent& event) {
    try {
        if (event.result.trimmed().isEmpty()) {
            Main::Instance().Alert(resource("ContactLoadError"), 5000);
            return;
        }
        // Parsing comes before the delete, so an exception thrown by FromJSON leaves the current
        // record in place. From the swap until takeSnapshot(), _tracker is still the one built
        // from the deleted object, so hasChanged() must not be called in between.
        ContactRecord* loaded = ContactRecord::FromJSON(event.result, this);
        delete _contact;
        _contact = loaded;
        // The directory supplies the row captions. If the record's id matches none of the user's
        // directories, _directory stays null and the default labels appear; a record without an id
        // is given the personal directory.
        if (!_contact->DirectoryID().isEmpty()) {
            _directory = nullptr;
            if (const User* user = User::CurrentUser())
                for (DirectorySummary* d : user->Directories())
                    if (d && d->ID() == _contact->DirectoryID()) {
                        _directory = d;
                        break;
                    }
        } else {
            chooseNewRecordDirectory();
        }
        takeSnapshot();
        showRecord();
        // Set last, so an exception in any step above leaves saving blocked.
        _ready = true;
    } catch (const std::exception& e) {
        // A reply that is no record leaves the form as after a failed request: nothing to save.
        LogHelper::error(QStringLiteral("EditContactView.onRecord: exception - {0}"), e.what());
        Main::Instance().Alert(resource("ContactLoadError"), 5000);
    }
}

void EditContactView::saveContact() {
    if (_saving || !_contact) return;
    // A record still on its way, or one that failed to arrive, would be sent as an empty one.
    if (!_ready) return;
    if (_contact->Name().isEmpty()) {
        Main::Instance().Alert(resource("EditContact_MissingName"), 6000);
        return;
    }
    // Set before the request goes out, so a second tap on Save returns at the top. Both the flag
    // and the button are put back when nothing was sent or the server reports a fault.
    _saving = true;
    _btnSave->setEnabled(false);
    WCF& wcf = WCF::Instance();
    // The id decides the call: 7 updates the existing record, 0 creates a new one.
    const WCF::Token token = _contact->Id() > 0 ? wcf.UpdateContactRecord(_contact) : wcf.CreateContactRecord(_contact);
    if (!token) {
        // Nothing was sent (no session): the form stays as the user left it.
        _saving = false;
        _btnSave->setEnabled(true);
        return;
    }
    QPointer<EditContactView> self(this);
    token->addResponder({[self](const platform::net::ResultEvent&) { if (self) self->onSaved(); },
                         [self](const platform::net::FaultEvent& f) {
                             // The error is reported even if the view has gone; only resetting the
                             // form depends on it still existing.
                             WCF::HandleError(f);
                             if (self) self->onSaveFault(f);
                         }});
}

// _saving stays true here, so another tap while the view is leaving sends nothing. The flag for
// createReturnObject() is set before the pop, so it is in place when the view goes.
void EditContactView::onSaved() {
    Main::Instance().RefreshUser();
    _requiresDirectoryUpdate = true;
    Main::Instance().PopViewFromActiveTab(0);
}

void EditContactView::onSaveFault(const platform::net::FaultEvent&) {
    _saving = false;
    _btnSave->setEnabled(true);
}

void EditContactView::deleteContact() {
    if (!_contact || _contact->Id() <= 0) return;
    QPointer<EditContactView> self(this);
    Main::Instance().Confirm(resource("EditContact_ConfirmDelete"), [self](platform::Event&) {
        // Checked again because the view can disappear while the question is open. The record is
        // read at confirmation, not when the question was asked.
        if (!self || !self->_contact) return;
        if (const WCF::Token token = WCF::Instance().DeleteContactRecord(self->_contact)) {
            token->addResponder({[self](const platform::net::ResultEvent&) { if (self) self->onDeleted(); },
                                 [](const platform::net::FaultEvent& f) { WCF::HandleError(f); }});
        }
    }, true, resource("Delete"));
}

void EditContactView::onDeleted() {
    Main& main = Main::Instance();
    main.RefreshUser();
    _requiresDirectoryUpdate = true;
    // The card of the deleted record goes too.
    main.PopViewFromActiveTab(0);
    main.PopViewFromActiveTab(0);
}

// With changes, this method does not pop the view itself. The prompt's callback goes through
// saveContact() and its checks: a missing name keeps the form open, and a successful save leaves
// through onSaved().
void EditContactView::back() {
    if (hasChanged()) {
        QPointer<EditContactView> self(this);
        Main::Instance().DiscardPrompt(resource("DiscardChangesWarning"), [self](platform::Event&) { if (self) self->saveContact(); });
        return;
    }
    Main::Instance().PopViewFromActiveTab(0);
}
