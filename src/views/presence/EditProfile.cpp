/*
 * Edits one presence profile, either a new one or one fetched from the server by its id. The
 * working state is a shared model, _viewData, with the profile, a snapshot for detecting changes
 * and the flags of running requests; it outlives the screen, is kept as its data when it is
 * covered and is taken up again by arrive(). The rows and the option screens change the model's
 * profile directly. Save and delete update the user's list only after the server has agreed, then
 * close the screen, while Back first compares the profile with the snapshot.
 */
#include "views/presence/EditProfile.h"

#include "Main.h"
#include "ServerSettings.h"
#include "User.h"
#include "WCF.h"
#include "components/BackButton.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/ForwardStates.h"
#include "enums/ViewTransitionTypes.h"
#include "logging/LogHelper.h"
#include "platform/json/JsonReader.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/ViewNavigator.h"
#include "util/Helpers.h"
#include "views/NotificationViewNavigator.h"
#include "views/presence/ChatOptionsView.h"
#include "views/presence/DndOptionsView.h"
#include "views/presence/RoutingOptionsView.h"
#include "views/presence/UcdOptionsView.h"

#include <QJsonValue>
#include <QSpacerItem>
#include <exception>

using platform::DesignMetrics;

namespace {

QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// A resource text such as "No Change" becomes "(no change)".
QString noChange() { return QLatin1Char('(') + text("NoChange").toLower() + QLatin1Char(')'); }

ConfigItem* makeRow(const char* name, int mode, const char* captionKey) {
    auto* row = new ConfigItem;
    row->setObjectName(QString::fromLatin1(name));
    row->setMode(mode);
    row->setLabel(text(captionKey));
    row->setStyleName(QStringLiteral("itemRow"));
    return row;
}

// A gap between groups of rows, in design pixels.
QWidget* gap(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(DesignMetrics::px(height));
    return w;
}

// Value and style go in together, so that a row does not keep the colouring of its former state.
void setSummary(ConfigItem* row, const QString& value, const char* style) {
    row->setValue(value);
    row->setValueStyle(QString::fromLatin1(style));
}

// The empty text becomes nothing, so that typing a text and erasing it again is no change.
void nullEmptyTexts(PresenceProfile* profile) {
    if (!profile) return;
    // QString tells null from empty, and so can the comparison with the snapshot. A text that
    // began as null and was typed and erased is "", and is put back to null here.
    if (!profile->AdditionalInfo().isNull() && profile->AdditionalInfo().isEmpty()) profile->setAdditionalInfo(QString());
    if (!profile->Name().isNull() && profile->Name().isEmpty()) profile->setName(QString());
}

QVariant recordOf(PresenceProfile* profile) { return QVariant::fromValue(profile); }

} // namespace

// The model starts out empty but not null, so handlers can use _viewData before arrive() brings
// the real one.
EditProfile::EditProfile()
    : _viewData(new PresenceProfileViewData), _cfgName(makeRow("cfgName", ConfigItemMode::TextBox, "Presence_ProfileName")),
      _cfgAdditionalInfo(makeRow("cfgAdditionalInfo", ConfigItemMode::TextBox, "Presence_PersonalMessage")),
      _cfgDnd(makeRow("cfgDnd", ConfigItemMode::Label, "Presence_DndRow")),
      _cfgRouting(makeRow("cfgRouting", ConfigItemMode::Label, "SendCallsTo")),
      _cfgUcd(makeRow("cfgUcd", ConfigItemMode::Label, "Presence_UcdRow")),
      _cfgChat(makeRow("cfgChat", ConfigItemMode::Label, "Presence_ChatRow")),
      _btnDelete(makeRow("btnDelete", ConfigItemMode::Button, "Presence_DeleteProfile")), _deleteBox(new QWidget),
      _btnSave(new platform::Button(text("Settings_Save"))), _btnBack(new BackButton) {
    setObjectName(QStringLiteral("EditProfile"));
    setTabBarVisible(false);

    _btnBack->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Back(); }, this);
    setNavigationContent({_btnBack});
    _btnSave->setObjectName(QStringLiteral("btnSave"));
    _btnSave->setStyleName(QStringLiteral("actionBarButton"));
    _btnSave->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Save(); }, this);
    setActionContent({_btnSave});

    contentLayout()->addWidget(gap(24));
    for (ConfigItem* row : {_cfgName, _cfgAdditionalInfo}) {
        row->setAutoCapitalize(QStringLiteral("sentence"));
        row->setReturnKeyLabel(QStringLiteral("done"));
        contentLayout()->addWidget(row);
    }
    // The profile is looked up at each change, not captured, because adopt(), a server reply or an
    // option screen can put another one in its place.
    connect(_cfgName, &ConfigItem::valueChanged, this, [this] {
        if (PresenceProfile* p = _viewData->profile()) p->setName(_cfgName->value().toString());
    });
    connect(_cfgAdditionalInfo, &ConfigItem::valueChanged, this, [this] {
        if (PresenceProfile* p = _viewData->profile()) p->setAdditionalInfo(_cfgAdditionalInfo->value().toString());
    });
    contentLayout()->addWidget(gap(40));
    const QList<QPair<ConfigItem*, platform::ViewClass>> summaries{{_cfgDnd, platform::ViewClass::of<DndOptionsView>()},
                                                                  {_cfgRouting, platform::ViewClass::of<RoutingOptionsView>()},
                                                                  {_cfgUcd, platform::ViewClass::of<UcdOptionsView>()},
                                                                  {_cfgChat, platform::ViewClass::of<ChatOptionsView>()}};
    for (const auto& summary : summaries) {
        // The class is copied for the handler, since the summaries list ends with the constructor.
        const platform::ViewClass screen = summary.second;
        contentLayout()->addWidget(summary.first);
        summary.first->addEventListener(platform::MouseEvent::CLICK, [this, screen](platform::Event&) { openOptions(screen); }, this);
    }

    // Shown, and taking room, only for a profile the server holds.
    auto* deleteLayout = new platform::VerticalLayout(_deleteBox);
    deleteLayout->setCrossAlign(platform::BoxLayout::Align::Justify);
    deleteLayout->addWidget(gap(40));
    deleteLayout->addWidget(_btnDelete);
    _btnDelete->setLabelStyle(QStringLiteral("error"));
    _btnDelete->setIsReadOnly(true);
    _btnDelete->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { confirmDelete(); }, this);
    // Hidden until showProfile finds a profile with an id.
    _deleteBox->hide();
    contentLayout()->addWidget(_deleteBox);
    // The expanding spacer takes the spare height, which keeps the rows together at the top.
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The work of arriving waits for this event because it depends on the screen's data and
    // navigator. A throw is logged and does not leave the handler.
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) {
        try {
            arrive();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("EditProfile.creationCompleteHandler: exception {0}"), e.what());
        }
    }, this);
    // The navigator keeps the model for the screen it makes again when this one is uncovered.
    addEventListener(View::VIEW_DEACTIVATE, [this](platform::Event&) { setData(QVariant::fromValue(_viewData)); }, this);
}

EditProfile::~EditProfile() = default;

// ---- arrival ------------------------------------------------------------------------------------

void EditProfile::arrive() {
    // The data decides how the screen starts: a stored model is continued, no data means a new
    // profile, and anything else is taken as a profile to fetch.
    const QVariant given = data();
    // The exact type is compared so that a profile pointer from the list is not mistaken for a
    // stored model.
    const PresenceProfileViewData::Pointer stored = given.metaType() == QMetaType::fromType<PresenceProfileViewData::Pointer>()
                                                        ? given.value<PresenceProfileViewData::Pointer>()
                                                        : nullptr;
    QObject* returned = nullptr;
    if (platform::ViewNavigator* nav = navigator()) {
        const QVariant object = nav->poppedViewReturnedObject().object;
        // The flag is tested first, as the view that closed may have returned something other than
        // an object, such as a map.
        if (object.metaType().flags().testFlag(QMetaType::PointerToQObject)) returned = object.value<QObject*>();
    }

    // The reply comes later and only refreshes the labels, so arrival does not wait for it.
    if (!ServerSettings::Instance().HasDndMessages()) requestDndMessages();

    if (stored) {
        // Back from an option screen, or made again after its tab was left: the same model, the
        // same snapshot. An option screen hands back the model's own profile.
        adopt(stored);
        if (auto* profile = qobject_cast<PresenceProfile*>(returned); profile && profile != _viewData->profile())
            _viewData->setProfile(profile);
        // A model can be stored before its reply has come. requestProfile does nothing while that
        // request is still running, and asks again if it has failed.
        if (_viewData->loaded())
            UpdateLabels();
        else
            requestProfile();
    } else if (!given.isValid() || given.isNull()) {
        adopt(PresenceProfileViewData::Pointer(new PresenceProfileViewData));
        _viewData->setProfile(BuildNewProfile());
        // The labels are made before the snapshot because reading them goes through the profile's
        // setting getters, and what those add must not count as a change. The snapshot then equals
        // the new profile, so leaving it untouched brings no warning.
        UpdateLabels();
        _viewData->setChangeTracker(std::make_unique<ChangeTracker>(recordOf(_viewData->profile())));
        _viewData->setLoaded(true);
    } else {
        // One of the user's profiles: only its id and name are taken; the rest comes from the server.
        adopt(PresenceProfileViewData::Pointer(new PresenceProfileViewData));
        auto* profile = new PresenceProfile;
        if (given.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            if (QObject* o = given.value<QObject*>()) {
                // The values are read as named Qt properties, so the class of the object does not
                // matter. A property it lacks gives an empty string, and an empty id leads to the
                // new-profile path below.
                profile->setId(o->property("Id").toString());
                profile->setName(o->property("Name").toString());
            }
        }
        _viewData->setProfile(profile);
        if (profile->Id().isEmpty()) {
            // Nothing to fetch: edited as a new profile with the name it came with.
            UpdateLabels();
            _viewData->setChangeTracker(std::make_unique<ChangeTracker>(recordOf(profile)));
            _viewData->setLoaded(true);
        } else {
            requestProfile();
        }
    }

    PresenceProfile* profile = _viewData->profile();
    // The title is set once per arrival, from the name known at this moment; typing or a later
    // reply does not change it.
    setTitle(!profile || profile->Name().isEmpty() ? text("Presence_NewProfile") : profile->Name());
    showProfile();
}

void EditProfile::adopt(const PresenceProfileViewData::Pointer& viewData) {
    // The model can live on without this screen, so the old connection is cut first. This also
    // prevents a double connection when the same model is adopted twice.
    if (_viewData) disconnect(_viewData.data(), nullptr, this, nullptr);
    _viewData = viewData;
    // A reply that arrives for the model while this screen shows it.
    connect(_viewData.data(), &PresenceProfileViewData::loadedChanged, this, [this] { showProfile(); });
}

// What the model holds, on the rows; the rows wait while the profile is on its way.
void EditProfile::showProfile() {
    PresenceProfile* profile = _viewData->profile();
    // Editing and saving wait for the whole profile: saving one that holds just an id and a name
    // would send the other settings unfetched.
    const bool ready = _viewData->loaded() && profile;
    for (ConfigItem* row : {_cfgName, _cfgAdditionalInfo}) row->setEnabled(ready);
    _btnSave->setEnabled(ready);
    _btnDelete->setEnabled(ready);
    // A profile that was never saved has no id, and so nothing to delete.
    _deleteBox->setVisible(profile && !profile->Id().isEmpty());
    // The texts are filled in even before the profile is ready, so the name passed in by the list
    // is visible during the fetch.
    if (profile) {
        _cfgName->setValue(profile->Name());
        _cfgAdditionalInfo->setValue(profile->AdditionalInfo());
    }
    if (ready) {
        UpdateLabels();
        return;
    }
    // A tap asks again when the profile could not be fetched.
    for (ConfigItem* row : {_cfgDnd, _cfgRouting, _cfgUcd, _cfgChat}) {
        // While a request runs the rows are disabled. After a failure they are enabled again, and
        // a tap reaches requestProfile through openOptions.
        setSummary(row, text(_viewData->loading ? "Presence_Loading" : "Presence_NotLoaded"), "secondaryInfo");
        row->setEnabled(!_viewData->loading);
    }
}

void EditProfile::requestProfile() {
    PresenceProfile* profile = _viewData->profile();
    // One request at a time, and none once the profile is loaded, so that a reply cannot overwrite
    // what the user has edited.
    if (!profile || _viewData->loading || _viewData->loaded()) return;
    const QString id = profile->Id();
    const WCF::Token token = WCF::Instance().GetPresenceProfile(id);
    // The loading flag is still false here, so a later tap can try again.
    if (!token) return;
    _viewData->loading = true;
    // The reply belongs to the model, whichever screen shows it by then.
    const PresenceProfileViewData::Pointer viewData = _viewData;
    token->addResponder({[viewData, id](const platform::net::ResultEvent& e) {
                             viewData->loading = false;
                             try {
                                 // An empty reply, or one for a model already loaded, leaves the
                                 // profile alone. The signal is raised all the same, so that a
                                 // screen showing the model redraws its rows.
                                 if (e.result.isEmpty() || viewData->loaded()) {
                                     viewData->loadedChanged();
                                     return;
                                 }
                                 PresenceProfile* loaded = PresenceProfile::FromJSON(e.result);
                                 // Saved back under the id it was asked for, never as a new one.
                                 if (loaded->Id().isEmpty()) loaded->setId(id);
                                 viewData->setProfile(loaded);
                                 // Every aspect in the profile before the snapshot, as the summaries ask for them.
                                 loaded->DndSetting();
                                 loaded->UcdSetting();
                                 loaded->ChatSetting();
                                 loaded->ForwardSetting();
                                 loaded->VuxSetting();
                                 // Texts are normalised before the snapshot is taken, in the same
                                 // way as Back and Save do it, so that an empty text from the
                                 // server does not look like an edit. Loaded comes last: it opens
                                 // the rows for editing, and by then the snapshot must exist.
                                 nullEmptyTexts(loaded);
                                 viewData->setChangeTracker(std::make_unique<ChangeTracker>(recordOf(loaded)));
                                 viewData->setLoaded(true);
                             } catch (const std::exception& ex) {
                                 LogHelper::error(QStringLiteral("EditProfile.profile_resultHandler: exception {0}"), ex.what());
                                 // With loading false and loaded not reached, the redraw takes the
                                 // rows out of their loading state and lets a tap ask again.
                                 viewData->loadedChanged();
                             }
                         },
                         [viewData](const platform::net::FaultEvent& f) {
                             viewData->loading = false;
                             WCF::HandleError(f);
                             viewData->loadedChanged();
                         }});
}

void EditProfile::requestDndMessages() {
    QPointer<EditProfile> self(this);
    DndOptionsView::RequestDndMessages([self] {
        // Before the profile is loaded there are no summaries to refresh, and the later load makes
        // them with the messages already in place.
        if (self && self->_viewData->loaded()) self->UpdateLabels();
    });
}

// ---- summaries ----------------------------------------------------------------------------------

QString EditProfile::DndMessageName(int number) {
    // Stays in place when the server's messages have not arrived or none has this number;
    // requestDndMessages redraws the labels once they have.
    QString name = text("Unknown");
    if (!ServerSettings::Instance().HasDndMessages()) return name;
    for (DndMessage* m : ServerSettings::Instance().DndMessages())
        if (m && m->Number() == number) name = m->Name();
    return name;
}

void EditProfile::UpdateLabels() {
    PresenceProfile* profile = _viewData->profile();
    if (!profile) return;
    // Undoes the disabling that showProfile does during a fetch.
    for (ConfigItem* row : {_cfgDnd, _cfgRouting, _cfgUcd, _cfgChat}) row->setEnabled(true);

    // The order of the tests matters. An aspect that is not enabled leaves things as they are,
    // whatever its other fields say. State comes before the number: a new profile has
    // do-not-disturb enabled, state false and message 0, and must read as off, not as ask each
    // time.
    DndPresenceSetting* dnd = profile->DndSetting();
    if (!dnd->Enabled())
        setSummary(_cfgDnd, noChange(), "secondaryInfo");
    else if (!dnd->State())
        setSummary(_cfgDnd, text("Off"), "error");
    else if (dnd->MessageNo() == 0)
        setSummary(_cfgDnd, text("AskMeEveryTime"), "success");
    else
        setSummary(_cfgDnd, DndMessageName(dnd->MessageNo()), "success");

    StatusPresenceSetting* ucd = profile->UcdSetting();
    if (!ucd->Enabled())
        setSummary(_cfgUcd, noChange(), "secondaryInfo");
    else
        setSummary(_cfgUcd, text(ucd->Available() ? "Accept" : "Divert"), ucd->Available() ? "success" : "error");

    StatusPresenceSetting* chat = profile->ChatSetting();
    if (!chat->Enabled())
        setSummary(_cfgChat, noChange(), "secondaryInfo");
    else
        setSummary(_cfgChat, text(chat->Available() ? "Notify" : "DoNotNotify"), chat->Available() ? "success" : "error");

    UpdateRoutingLabel();
}

void EditProfile::UpdateRoutingLabel() {
    PresenceProfile* profile = _viewData->profile();
    if (!profile) return;
    User* user = User::CurrentUser();
    // The fallback for routing that is enabled but yields no label.
    QString value = text("NotSet");
    ForwardPresenceSetting* forward = profile->ForwardSetting();
    VuxPresenceSetting* vux = profile->VuxSetting();
    // Forwarding is looked at first and hides the routing states. Within it a prompt outranks the
    // stored destination, and the voicemail number is shown as a word.
    if (RoutingOptionsView::forwards(profile)) {
        if (forward->Prompt())
            value = text("AskMeEveryTime");
        else if (RoutingOptionsView::isVoicemail(forward->Destination()))
            value = text("Voicemail");
        else
            value = forward->Destination();
    } else if (!vux->Enabled()) {
        value = noChange();
    } else if (RoutingOptionsView::routesToPrimary(profile)) {
        value = text("PrimaryExtensionLong");
    } else {
        QString running;
        // Each enabled state takes the label of the user's first number of that type. States
        // without a label are passed over before the comma is added, so Desk, an unlabelled one
        // and Mobile give "Desk, Mobile".
        for (const RoutingState& state : vux->RoutingStates()) {
            if (!state.Enabled) continue;
            QString label;
            for (ContactNumber* n : user->Numbers())
                if (n && n->DestinationType() == state.DestinationType) {
                    label = n->LocalisedLabel();
                    break;
                }
            if (label.isEmpty()) continue;
            if (!running.isEmpty()) running += QStringLiteral(", ");
            running += label;
            // The length is tested after each addition, and a list that has grown too long is
            // replaced as a whole, not cut off in the middle of a label.
            if (running.size() > MAX_ROUTING_TEXT) {
                running = text("MultipleDestinations");
                break;
            }
        }
        if (!running.isEmpty()) value = running;
    }
    _cfgRouting->setValue(value);
}

// ---- building -----------------------------------------------------------------------------------

PresenceProfile* EditProfile::BuildNewProfile() {
    // Every aspect is enabled, so a new profile states a value for each of them and none reads as
    // no change. Needs a current user, whose id it takes.
    auto* profile = new PresenceProfile;
    profile->setUserId(User::CurrentUser()->ID());
    StatusPresenceSetting* chat = profile->ChatSetting();
    chat->setEnabled(true);
    chat->setAvailable(true);
    VuxPresenceSetting* vux = profile->VuxSetting();
    vux->setEnabled(true);
    vux->setState(true);
    QList<RoutingState> states;
    // Each known destination type gets a state of its own, with Desk as the one switched on.
    for (int type : DestinationTypes::All) states.append(RoutingState{type, type == DestinationTypes::Desk});
    vux->setRoutingStates(states);
    DndPresenceSetting* dnd = profile->DndSetting();
    dnd->setEnabled(true);
    // Enabled with state false means do-not-disturb is turned off by the profile, which differs
    // from leaving it alone. The forward setting below follows the same pattern with its Off
    // state.
    dnd->setState(false);
    dnd->setMessageNo(0);
    dnd->setPrompt(false);
    ForwardPresenceSetting* forward = profile->ForwardSetting();
    forward->setEnabled(true);
    forward->setState(ForwardStates::Off);
    forward->setPrompt(false);
    StatusPresenceSetting* ucd = profile->UcdSetting();
    ucd->setEnabled(true);
    ucd->setAvailable(true);
    return profile;
}

// ---- actions ------------------------------------------------------------------------------------

void EditProfile::openOptions(const platform::ViewClass& screen) {
    // Until the profile is loaded, a tap on a summary row serves as a retry.
    if (!_viewData->loaded()) {
        requestProfile();
        return;
    }
    // The option screen gets the model's own profile, not a copy, so its choice is in the model
    // when this screen returns.
    Main::Instance().LoadView(screen, QVariant::fromValue(_viewData->profile()), ViewTransitionTypes::SlideHorizontally);
}

void EditProfile::Back() {
    PresenceProfile* profile = _viewData->profile();
    // Must come before the comparison, or a text typed and erased would count as a change.
    nullEmptyTexts(profile);
    const ChangeTracker* tracker = _viewData->changeTracker();
    // Without a snapshot the profile has not been loaded and there is nothing to lose, so the
    // screen closes at once.
    if (tracker && profile && tracker->HasChanged(recordOf(profile))) {
        Main::Instance().DiscardPrompt(text("Presence_DiscardChangesWarning"), [this](platform::Event&) { Save(); });
        return;
    }
    Main::Instance().PopViewFromActiveTab(ViewTransitionTypes::None);
}

void EditProfile::Save() {
    PresenceProfile* profile = _viewData->profile();
    // The saving flag makes a second tap harmless while the first save is on its way; without it a
    // new profile could be sent twice.
    if (!_viewData->loaded() || !profile || _viewData->saving) return;
    nullEmptyTexts(profile);
    ShowLoading();
    const WCF::Token token = WCF::Instance().SavePresenceProfile(profile);
    if (!token) return;  // no session: the overlay goes at its time-out and the screen stays
    _viewData->saving = true;
    // The shared pointer keeps the model alive until the reply. The screen and its tab may be gone
    // by then, so both are held weakly, and the tab is noted now because another one may be active
    // later.
    const PresenceProfileViewData::Pointer viewData = _viewData;
    QPointer<EditProfile> self(this);
    QPointer<NotificationViewNavigator> tab = qobject_cast<NotificationViewNavigator*>(navigator());
    token->addResponder(
        {[viewData, self, tab](const platform::net::ResultEvent& e) {
             viewData->saving = false;
             if (self) self->HideLoading();
             PresenceProfile* saved = viewData->profile();
             if (!saved) return;
             try {
                 // A new profile learns its id from the reply: the JSON text "42" in quotes sets
                 // the id 42. An empty body keeps the id it has, and a value that is not a string
                 // clears it.
                 if (!e.result.isEmpty()) {
                     const QJsonValue id = platform::json::JsonReader::parse(e.result);
                     saved->setId(id.isString() ? id.toString() : QString());
                 }
                 User* user = User::CurrentUser();
                 QList<PresenceProfile*> profiles = user->PresenceProfiles();
                 // An entry with the same id is replaced where it stands, which keeps the order of
                 // the list; otherwise the profile goes to the end. An empty id is not searched
                 // for, so it cannot match another entry without one.
                 qsizetype at = -1;
                 for (qsizetype i = 0; i < profiles.size() && !saved->Id().isEmpty(); ++i)
                     if (profiles.at(i) && profiles.at(i)->Id() == saved->Id()) {
                         at = i;
                         break;
                     }
                 // The user owns the profile from now on.
                 saved->setParent(nullptr);
                 if (at >= 0)
                     profiles[at] = saved;
                 else
                     profiles.append(saved);
                 user->setPresenceProfiles(profiles);
                 // Editing the profile in force changes the user's presence and its message too,
                 // not just the list entry.
                 if (!saved->Id().isEmpty() && user->Presence() && user->Presence()->Id() == saved->Id()) {
                     // A copy: the profile in force and the list entry are owned apart, so that
                     // replacing either never takes the other with it.
                     user->setPresence(PresenceProfile::FromJSON(Helpers::SerialiseToJson(saved)));
                     user->setPresenceTemporaryInfo(saved->AdditionalInfo());
                 }
                 // Both the tab and the view class are named, so the close is aimed at the editor
                 // in the tab where the save began, not at whatever is in front.
                 if (Main::exists()) Main::Instance().PopViewFromTab(tab, platform::ViewClass::of<EditProfile>(), ViewTransitionTypes::SlideVertically);
             } catch (const std::exception& ex) {
                 LogHelper::error(QStringLiteral("EditProfile.save_resultHandler: exception {0}"), ex.what());
             }
         },
         [viewData, self](const platform::net::FaultEvent& f) {
             // The edits remain in the model, and with the flag cleared the user can save again.
             viewData->saving = false;
             if (self) self->HideLoading();
             WCF::HandleError(f);
         }});
}

void EditProfile::confirmDelete() {
    // Asks for confirmation only for a loaded profile with an id; the request is sent from the
    // confirm handler.
    if (!_viewData->loaded() || !_viewData->profile() || _viewData->profile()->Id().isEmpty()) return;
    Main::Instance().Confirm(text("Presence_ConfirmDelete"), [this](platform::Event&) { deleteProfile(); });
}

void EditProfile::deleteProfile() {
    PresenceProfile* profile = _viewData->profile();
    // The flag keeps a second confirmation from sending the same deletion while the first is
    // unanswered.
    if (!profile || _viewData->deleting) return;
    // The reply finds the list entry by this id: the model's profile was read separately from the
    // server and is not the object in the user's list.
    const QString id = profile->Id();
    const WCF::Token token = WCF::Instance().DeletePresenceProfile(id);
    if (!token) return;
    _viewData->deleting = true;
    const PresenceProfileViewData::Pointer viewData = _viewData;
    QPointer<NotificationViewNavigator> tab = qobject_cast<NotificationViewNavigator*>(navigator());
    token->addResponder({[viewData, tab, id](const platform::net::ResultEvent&) {
                             viewData->deleting = false;
                             User* user = User::CurrentUser();
                             // Works on a local list and hands it back only if the entry was
                             // found. The screen closes either way, as the server no longer holds
                             // the profile.
                             QList<PresenceProfile*> profiles = user->PresenceProfiles();
                             for (qsizetype i = 0; i < profiles.size(); ++i)
                                 if (profiles.at(i) && profiles.at(i)->Id() == id) {
                                     profiles.removeAt(i);
                                     user->setPresenceProfiles(profiles);
                                     break;
                                 }
                             if (Main::exists())
                                 Main::Instance().PopViewFromTab(tab, platform::ViewClass::of<EditProfile>(),
                                                                 ViewTransitionTypes::SlideVertically);
                         },
                         [viewData](const platform::net::FaultEvent& f) {
                             // The screen and the user's list stay as they were, and the deletion
                             // can be tried again.
                             viewData->deleting = false;
                             WCF::HandleError(f);
                         }});
}
