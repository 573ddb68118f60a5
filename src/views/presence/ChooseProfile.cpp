/*
 * Lists the user's presence profiles and applies the one picked. On activation the profiles in
 * memory are shown at once and a new set is asked of the server, whose reply rebuilds the rows. A
 * pick goes through listProfiles_changed, which opens a prompt or calls actionPresenceChange
 * directly; the server's answer then ends in apply_result or apply_fault. The rows are copies held
 * by _rows, so replacing the user's list leaves them intact, and _originalSelectedIndex remembers
 * the row of the profile in force for a pick that is cancelled or refused.
 */
#include "views/presence/ChooseProfile.h"

#include "Main.h"
#include "ServerSettings.h"
#include "User.h"
#include "WCF.h"
#include "components/EditableListItemRenderer.h"
#include "components/PromptReturnEvent.h"
#include "dto/presence/DndMessage.h"
#include "dto/presence/DndPresenceSetting.h"
#include "dto/presence/ForwardPresenceSetting.h"
#include "dto/presence/PresenceProfile.h"
#include "enums/ForwardStates.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "util/Helpers.h"
#include "platform/ui/ViewNavigator.h"
#include "views/PromptPopup.h"
#include "views/presence/EditProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString text(const char* key, const QStringList& params = {}) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key), params);
}

// Gives null for an empty variant and for an object of another class, so callers test the pointer
// and need no check of the variant's type.
PresenceProfile* profileOf(const QVariant& item) { return qobject_cast<PresenceProfile*>(item.value<QObject*>()); }

// A profile of the list's own: the user's profiles are replaced whole, and the list keeps showing
// what it showed until it is filled again.
PresenceProfile* copyOf(const PresenceProfile* profile, QObject* owner) {
    // The copy is made by writing the profile to JSON and reading that text back, so it shares no
    // object with its source. The const_cast is needed because the variant carries a non-const
    // pointer.
    return PresenceProfile::FromJSON(Helpers::SerialiseToJson(QVariant::fromValue(const_cast<PresenceProfile*>(profile))), owner);
}
} // namespace

ChooseProfile::ChooseProfile() : _listProfiles(new platform::List), _btnBack(new platform::Button), _btnAdd(new platform::Button) {
    setObjectName(QStringLiteral("ChooseProfile"));
    setTitle(text("Presence_MyStatus"));
    setTabBarVisible(false);

    _btnBack->setObjectName(QStringLiteral("btnBack"));
    _btnBack->setStyleName(QStringLiteral("actionBarButton"));
    _btnBack->setLabel(QStringLiteral("\u2039 ") + text("Back"));
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        if (Main::exists()) Main::Instance().PopViewFromActiveTab(0);
    }, this);
    setNavigationContent({_btnBack});
    _btnAdd->setObjectName(QStringLiteral("btnAdd"));
    _btnAdd->setStyleName(QStringLiteral("actionBarButton"));
    _btnAdd->setLabel(QStringLiteral("+"));
    _btnAdd->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        // Invalid data is the editor's sign to start a new profile; a row's edit control passes a
        // profile instead.
        if (Main::exists()) Main::Instance().LoadView(platform::ViewClass::of<EditProfile>(), QVariant(), 1);
    }, this);
    setActionContent({_btnAdd});

    _listProfiles->setObjectName(QStringLiteral("listProfiles"));
    _listProfiles->setItemRenderer([] { return new EditableListItemRenderer; });
    _listProfiles->setLabelField(QStringLiteral("Name"));
    _listProfiles->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    _listProfiles->setPercentHeight(100);
    _listProfiles->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event& e) {
        auto& change = static_cast<platform::IndexChangeEvent&>(e);
        platform::guarded("ChooseProfile.listProfiles_changed", [&] { listProfiles_changed(change.oldIndex(), change.newIndex()); });
    }, this);
    contentLayout()->addWidget(_listProfiles);

    addEventListener(View::VIEW_ACTIVATE, [this](platform::Event&) { onActivate(); }, this);
}

// The ProfileID key is in the map in both cases; with no row selected its value is an invalid
// variant.
QVariant ChooseProfile::createReturnObject() {
    PresenceProfile* selected = profileOf(_listProfiles->selectedItem());
    return QVariantMap{{QStringLiteral("ProfileID"), selected ? QVariant(selected->Id()) : QVariant()}};
}

void ChooseProfile::onActivate() {
    // Listening again adds nothing: the same owner's listener is replaced.
    _listProfiles->removeEventListeners(EditableListItemRenderer::ITEM_EDIT, this);
    _listProfiles->addEventListener(EditableListItemRenderer::ITEM_EDIT, [this](platform::Event& e) {
        itemEdit(static_cast<platform::ItemClickEvent&>(e).item());
    }, this);
    bindUserProfiles();
    // Without a token no request is under way and the rows just bound stay. The responder holds a
    // QPointer because the reply can come after the screen is gone, and is then dropped. The
    // second handler is empty: a fault leaves the rows as they are.
    if (const WCF::Token token = WCF::Instance().GetPresenceProfilesForUser()) {
        QPointer<ChooseProfile> self(this);
        token->addResponder({[self](const platform::net::ResultEvent& e) {
                                 if (self) self->profiles_result(e.result);
                             },
                             {}});
    }
}

void ChooseProfile::profiles_result(const QString& reply) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8(), &error);
    User* user = User::CurrentUser();
    // A reply that does not parse, or parses to something other than an array, changes nothing:
    // the user's profiles and the rows stay.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || !user) return;
    QList<PresenceProfile*> profiles;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject()) continue;
        // Each element is turned back into text because FromJSON reads text. The try covers one
        // element at a time, so of three profiles with an unreadable second one, the first and
        // third still get in.
        try {
            profiles.append(PresenceProfile::FromJSON(QString::fromUtf8(QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact))));
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("ChooseProfile.profiles_result: unreadable profile - {0}"), e.what());
        }
    }
    // The user's list is replaced first, since bindUserProfiles reads it from there.
    user->setPresenceProfiles(profiles);
    bindUserProfiles();
}

void ChooseProfile::bindUserProfiles() {
    User* user = User::CurrentUser();
    // The return comes before the list is touched, so with no user or no profiles the rows shown
    // last remain.
    if (!user || user->PresenceProfiles().isEmpty()) return;
    auto* rows = new platform::ArrayCollection(this);
    QVariantList source;
    // The copies get the new collection as owner, which ties their life to the rows they fill.
    for (const PresenceProfile* p : user->PresenceProfiles())
        if (p) source.append(QVariant::fromValue(copyOf(p, rows)));
    rows->setSource(source);
    // The selection is cleared before the provider changes, so that an index of the old rows is
    // not carried over to the new ones.
    _listProfiles->setSelectedIndex(-1);
    _listProfiles->setDataProvider(rows);
    // deleteLater puts the deletion off until control is back in the event loop, by which time the
    // list has its new provider.
    if (_rows) _rows->deleteLater();
    _rows = rows;
    const PresenceProfile* current = user->Presence();
    if (!current || current->Id().isEmpty()) return;
    // Matching is by id, as the rows are copies and pointers would not compare equal. With rows a,
    // b, c and b in force, row 1 is ticked and remembered.
    for (int i = 0; i < rows->length(); ++i) {
        if (profileOf(rows->getItemAt(i))->Id() != current->Id()) continue;
        _listProfiles->setSelectedIndex(i);
        _originalSelectedIndex = i;
    }
}

// Decides what a pick still needs before it can be sent. The forward question is tested first and
// returns, so one pick opens one prompt at most.
void ChooseProfile::listProfiles_changed(int oldIndex, int newIndex) {
    PresenceProfile* picked = profileOf(_rows ? _rows->getItemAt(newIndex) : QVariant());
    if (!picked || picked->Id().isEmpty()) return;
    // The pick fixes the profile its prompt and its reply act on, whatever the list shows later.
    PresenceProfile* chosen = copyOf(picked, this);
    ForwardPresenceSetting* forward = chosen->ForwardSetting();
    // The number is asked for only when forwarding is part of the profile, is not Off and is
    // marked as prompting; a prompt flag on a switched-off forward is ignored.
    if (forward->Enabled() && forward->State() != ForwardStates::Off && forward->Prompt()) {
        promptForward(chosen);
        return;
    }
    if (chosen->DndSetting()->Prompt()) {
        promptDnd(chosen, oldIndex);
        return;
    }
    actionPresenceChange(chosen, QString(), QString());
}

void ChooseProfile::promptForward(PresenceProfile* chosen) {
    if (!Main::exists()) return;
    auto* prompt = new PromptPopup(Main::Instance().stage());
    prompt->KeyboardType = QStringLiteral("number");
    prompt->IsRequired = true;
    QPointer<ChooseProfile> self(this);
    QPointer<PresenceProfile> profile(chosen);
    // The prompt can outlast both the screen and the chosen copy, so each is held by a QPointer
    // and the answer is ignored once either is gone.
    prompt->addEventListener(PromptPopup::RETURN, [self, profile](platform::Event& e) {
        auto& answer = static_cast<PromptReturnEvent&>(e);
        if (!self || !profile) return;
        // A prompt that found no screen to open over answers with nothing: nothing is applied.
        if (answer.returnValue.isNull()) return self->_listProfiles->setSelectedIndex(self->_originalSelectedIndex);
        self->actionPresenceChange(profile, answer.returnValue, QString());
    }, this);
    prompt->addEventListener(PromptPopup::CANCEL, [self](platform::Event&) {
        if (self) self->_listProfiles->setSelectedIndex(self->_originalSelectedIndex);
    }, this);
    // nullopt offers no list of choices, so the answer is read from the returned text.
    prompt->show(std::nullopt, text("Presence_ChoseForwardDestination"));
}

void ChooseProfile::promptDnd(PresenceProfile* chosen, int previousIndex) {
    const ServerSettings& settings = ServerSettings::Instance();
    // With no messages to offer there is no question to put: the pick is dropped, the former row
    // is selected again and the server is not called.
    if (!settings.HasDndMessages() || !Main::exists()) {
        _listProfiles->setSelectedIndex(previousIndex);
        return;
    }
    const QList<DndMessage*> messages = settings.DndMessages();
    // Names and numbers run in parallel, and a null message still adds an empty entry to both, so
    // the index picked in the prompt finds its number. With messages 3, null and 5, picking index
    // 2 gives "5".
    QVariantList names;
    QStringList numbers;
    for (const DndMessage* m : messages) {
        names.append(m ? m->Name() : QString());
        numbers.append(m ? QString::number(m->Number()) : QString());
    }
    auto* prompt = new PromptPopup(Main::Instance().stage());
    prompt->IsRequired = true;
    QPointer<ChooseProfile> self(this);
    QPointer<PresenceProfile> profile(chosen);
    // The numbers are captured by value, so the answer matches the list that was shown even if
    // ServerSettings has read a new one meanwhile.
    prompt->addEventListener(PromptPopup::RETURN, [self, profile, numbers](platform::Event& e) {
        auto& answer = static_cast<PromptReturnEvent&>(e);
        if (!self || !profile) return;
        if (answer.selectedItem < 0 && answer.returnValue.isNull()) return self->_listProfiles->setSelectedIndex(self->_originalSelectedIndex);
        // A negative index with a text goes on without a message number, and value() gives an
        // empty string for an index past the end.
        const QString number = answer.selectedItem >= 0 ? numbers.value(answer.selectedItem) : QString();
        self->actionPresenceChange(profile, QString(), number);
    }, this);
    prompt->addEventListener(PromptPopup::CANCEL, [self](platform::Event&) {
        if (self) self->_listProfiles->setSelectedIndex(self->_originalSelectedIndex);
    }, this);
    prompt->show(names, text("Presence_DndPrompt"));
}

// The last step of a pick, with or without a prompt. An argument that does not apply comes as a
// null string.
void ChooseProfile::actionPresenceChange(PresenceProfile* chosen, const QString& forwardDestination, const QString& dndMessage) {
    // The message in force changes only once the server has taken the profile.
    ShowLoading();
    const WCF::Token token = WCF::Instance().SetPresenceProfile(chosen->Id(), chosen->AdditionalInfo(), dndMessage, forwardDestination);
    // No token means no reply will come, so the overlay and the selection are put back here.
    if (!token) {
        HideLoading();
        _listProfiles->setSelectedIndex(_originalSelectedIndex);
        return;
    }
    QPointer<ChooseProfile> self(this);
    // Id and text are copied out because the chosen profile belongs to this screen and may be gone
    // when the reply comes.
    const QString id = chosen->Id();
    const QString info = chosen->AdditionalInfo();
    token->addResponder({[self, id, info](const platform::net::ResultEvent&) {
                             if (User* user = User::CurrentUser()) user->setPresenceTemporaryInfo(info);
                             if (self) self->apply_result(id);
                             else if (User* user = User::CurrentUser()) {
                                 // The server has taken the profile even if the screen has closed,
                                 // so the user's presence is still updated. It is looked up by id
                                 // in the list as it stands now.
                                 for (PresenceProfile* p : user->PresenceProfiles())
                                     if (p && p->Id() == id) return user->setPresence(copyOf(p, user));
                             }
                         },
                         [self](const platform::net::FaultEvent& e) {
                             if (self) self->apply_fault(e);
                         }});
}

void ChooseProfile::apply_result(const QString& profileId) {
    if (User* user = User::CurrentUser()) {
        // The user gets a copy, so that the profile in force and the list entry can be replaced
        // independently. If the id is no longer listed the presence stays, and the screen closes
        // all the same.
        for (PresenceProfile* p : user->PresenceProfiles()) {
            if (!p || p->Id() != profileId) continue;
            user->setPresence(copyOf(p, user));
            break;
        }
    }
    HideLoading();
    if (Main::exists()) Main::Instance().PopViewFromActiveTab(0);
}

void ChooseProfile::apply_fault(const platform::net::FaultEvent& event) {
    HideLoading();
    // Refused or failed: the profile and the message in force stay, and so does the selection.
    _listProfiles->setSelectedIndex(_originalSelectedIndex);
    // The fault may carry no client exception; the alert then gets an empty detail.
    const auto detail = WCF::GetClientException(event);
    if (Main::exists()) Main::Instance().Alert(text("ErrorX", {detail ? detail->Detail : QString()}));
}

// The editor reads just the id and the name from this copy and fetches the rest itself.
void ChooseProfile::itemEdit(const QVariant& item) {
    const PresenceProfile* row = profileOf(item);
    if (!row || !Main::exists()) return;
    // The editor's own copy, kept by the tab: this screen and its rows go while the editor is up.
    QObject* owner = navigator() ? static_cast<QObject*>(navigator()) : static_cast<QObject*>(&Main::Instance());
    Main::Instance().LoadView(platform::ViewClass::of<EditProfile>(), QVariant::fromValue(copyOf(row, owner)), 1);
}
