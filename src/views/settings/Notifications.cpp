/*
 * Lets the user switch four kinds of notification on or off in the server-side preferences. Once
 * the screen is created, load() fetches the record, onPreferences() keeps it as _profile and
 * showSwitches() spreads its subscription bits over the view data the rows are bound to. Save()
 * gathers the bits again and sends the record back, and Back() asks first if the view data has
 * changed. The change tracker exists only after a successful read and so doubles as the mark that
 * saving is allowed.
 */
#include "views/settings/Notifications.h"

#include "Main.h"
#include "User.h"
#include "UserPreferences.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "logging/LogHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/VerticalLayout.h"
#include "util/ChangeTracker.h"
#include "util/Helpers.h"
#include "viewModels/NotificationsViewData.h"
#include "views/settings/SettingsControls.h"

#include <QSpacerItem>

namespace {
// Ties one row to its data: the row's object name, the view data property it is bound to, the key
// of its caption and the subscription bit it stands for.
struct Switch {
    const char* name;
    const char* member;
    const char* captionKey;
    int bit;
};
// The order must match the row arrays in the constructor and in showSwitches(), which are paired
// with this table by index.
constexpr Switch SWITCHES[] = {
    {"cfgCallRouting", "EnableCallRoutingNotification", "Notifications_CallRouting", UserPreferences::SUBSCRIPTION_CALL_ROUTING},
    {"cfgChat", "EnableChatNotification", "Notifications_Chat", UserPreferences::SUBSCRIPTION_CHAT_MESSAGE},
    {"cfgMissedCall", "EnableMissedCallNotification", "Notifications_MissedCalls", UserPreferences::SUBSCRIPTION_MISSED_CALL},
    {"cfgVoicemail", "EnableVoicemailNotification", "Notifications_Voicemail", UserPreferences::SUBSCRIPTION_VOICEMAIL},
};
} // namespace

Notifications::Notifications()
    : _viewData(new NotificationsViewData(this)), _profile(new UserPreferences),
      _btnBack(SettingsControls::backButton(this, [this] { Back(); })),
      _btnSave(SettingsControls::actionButton("btnSave", "Settings_Save", this, [this] { Save(); })) {
    setObjectName(QStringLiteral("Notifications"));
    setTitle(SettingsControls::text("Notifications"));
    setTabBarVisible(false);
    setNavigationContent({_btnBack});
    setActionContent({_btnSave});

    // Addresses of the row members, so that the loop can fill them in table order.
    ConfigItem** rows[] = {&_cfgCallRouting, &_cfgChat, &_cfgMissedCall, &_cfgVoicemail};
    for (int i = 0; i < 4; ++i) {
        ConfigItem* row = SettingsControls::row(SWITCHES[i].name, ConfigItemMode::Toggle, SWITCHES[i].captionKey);
        SettingsControls::bind(row, SWITCHES[i].member, [this] { return _viewData; });
        contentLayout()->addWidget(row);
        *rows[i] = row;
    }
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    addEventListener(CREATION_COMPLETE, [this](platform::Event&) { load(); }, this);
}

// After a successful save the record belongs to the current preferences and must outlive this
// screen; otherwise it is still owned here.
Notifications::~Notifications() {
    if (!_profileHandedOver) delete _profile;
}

// Without a signed-in user, or after a fault, no tracker is made, so Save() does nothing.
void Notifications::load() {
    User* user = User::CurrentUser();
    if (!user) return;
    SettingsControls::respond(
        WCF::Instance().GetUserPreferences(user->ID()), this, [this](const QString& reply) { onPreferences(reply); },
        [this](const platform::net::FaultEvent& fault) {
            HideLoading();
            WCF::HandleError(fault);
        });
}

void Notifications::onPreferences(const QString& reply) {
    if (reply.isEmpty()) {
        // Nothing to edit: saving a blank record would wipe the user's preferences on the server.
        LogHelper::error(QStringLiteral("Notifications.onPreferences: the server sent no preferences"));
        return;
    }
    try {
        // The reply is parsed before the old record is deleted, so a parse error leaves _profile
        // valid.
        std::unique_ptr<UserPreferences> read(UserPreferences::FromJSON(reply));
        delete _profile;
        _profile = read.release();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Notifications.onPreferences: exception - {0}"), e.what());
        return;
    }
    showSwitches();
    // Made last, when the view data already holds the server's values, so that Back() compares the
    // user's changes with these.
    _changeTracker = std::make_unique<ChangeTracker>(_viewData);
}

void Notifications::showSwitches() {
    const int subscriptions = _profile->NotificationSubscriptions();
    ConfigItem* rows[] = {_cfgCallRouting, _cfgChat, _cfgMissedCall, _cfgVoicemail};
    for (int i = 0; i < 4; ++i) {
        _viewData->setProperty(SWITCHES[i].member, Helpers::hasFlag(subscriptions, SWITCHES[i].bit));
        SettingsControls::show(rows[i], SWITCHES[i].member, _viewData);
    }
}

void Notifications::Save() {
    if (!isLoaded()) return;
    User* user = User::CurrentUser();
    if (!user) return;
    ShowLoading();
    // Clears the four shown bits and keeps the rest, then sets those that are switched on. A
    // record read as 53 keeps 48; with the switches for bits 1 and 2 on, it is sent as 51. Since
    // the switches are read anew each time, a save repeated after a fault gives the right value
    // too.
    int subscriptions = _profile->NotificationSubscriptions() & ~SHOWN_SUBSCRIPTIONS;
    for (const Switch& s : SWITCHES)
        if (_viewData->property(s.member).toBool()) subscriptions |= s.bit;
    _profile->setNotificationSubscriptions(subscriptions);
    LogHelper::info(QStringLiteral("Notifications.Save: subscriptions {0}"), subscriptions);
    SettingsControls::respond(
        WCF::Instance().SetUserPreferences(user->ID(), _profile), this,
        [this](const QString&) {
            // Only a record the server accepted becomes the current one, and from here on the
            // destructor must not delete it.
            _profileHandedOver = true;
            UserPreferences::setCurrentPrefs(_profile);
            HideLoading();
            Main::Instance().PopViewFromActiveTab(0);
        },
        [this](const platform::net::FaultEvent& fault) {
            HideLoading();
            WCF::HandleError(fault);
        });
}

void Notifications::Back() {
    // Before a record has been read there is nothing to compare, and the screen closes at once.
    if (_changeTracker && _changeTracker->HasChanged(_viewData)) {
        Main::Instance().DiscardPrompt(SettingsControls::text("DiscardChangesWarning"), [this](platform::Event&) { Save(); });
        return;
    }
    Main::Instance().PopViewFromActiveTab(0);
}
