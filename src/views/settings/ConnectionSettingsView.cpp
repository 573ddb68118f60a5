/*
 * Edits the two hosts and the credentials, and reconnects to the server with them. Each row writes
 * its text into one of four string members, while _settings holds the screen's own preferences
 * record, which takes the hosts over only in Save. Save checks the texts, drops the current user,
 * wipes the stored data when the user name or the main host differs, stores the new values, resets
 * the softphone and opens a new session before it closes the screen. Back compares the record and
 * the texts with their state at opening and prompts if either differs.
 */
#include "views/settings/ConnectionSettingsView.h"

#include "Cache.h"
#include "ISoftphone.h"
#include "Main.h"
#include "NotificationHandler.h"
#include "ServiceHelpers.h"
#include "User.h"
#include "UserCredentials.h"
#include "UserPreferences.h"
#include "WCF.h"
#include "components/BackButton.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "components/FieldErrorNote.h"
#include "enums/DiallingModes.h"
#include "httpProxy/AndroidHttpService.h"
#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/VerticalLayout.h"
#include "validators/HostValidator.h"
#include "views/CertificatePrompt.h"

#include <QApplication>
#include <QSpacerItem>
#include <QUrl>

namespace {
const QString TAG = QStringLiteral("ConnectionSettingsView");

void guarded(const char* where, const std::function<void()>& body) { runGuarded("ConnectionSettingsView", where, body); }

// The loading overlay goes on every way out of Save.
struct HideLoadingOnExit {
    BaseView* view;
    ~HideLoadingOnExit() { view->HideLoading(); }
};
} // namespace

ConnectionSettingsView::ConnectionSettingsView()
    : _rows(new QWidget), _grpAndroid(new QWidget), _btnSave(new platform::Button(resourceText("Settings_Save"))),
      _hostValidator(std::make_unique<HostValidator>()), _remoteHostValidator(std::make_unique<HostValidator>()) {
    setObjectName(TAG);
    setTitle(resourceText("Settings_Connection"));
    setTabBarVisible(false);
    setNavigationContent({new BackButton("ConnectionSettingsView", [this] { Back(); })});
    _btnSave->setObjectName(QStringLiteral("btnSave"));
    _btnSave->setStyleName(QStringLiteral("actionBarButton"));
    _btnSave->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { guarded("Save", [this] { Save(); }); }, this);
    setActionContent({_btnSave});

    // Taken once: coming back to the screen keeps what is being edited.
    _settings = Preferences::GetCurrentPreferences(TAG);
    host = _settings.Host;
    remoteHost = _settings.RemoteHost;
    try {
        UserCredentials& credentials = UserCredentials::Current();
        username = credentials.QsvUsername;
        password = credentials.QsvPassword;
    } catch (const std::exception& e) {
        // No secure storage: the screen still opens; Save meets the same fault and says so.
        LogHelper::error(QStringLiteral("ConnectionSettingsView: the credentials cannot be read: {0}"), e.what());
    }
    LogHelper::info(QStringLiteral("ConnectionSettingsView: host {0}, remote host {1}"), host, remoteHost);

    auto* column = new platform::VerticalLayout(_rows);
    column->setGap(0);
    column->setCrossAlign(platform::BoxLayout::Align::Justify);
    contentLayout()->addWidget(_rows);

    struct Field {
        const char* name;
        int mode;
        const char* caption;
        QString* text;
    };
    // Each entry ties a row to the member that holds its text, so one loop builds the row, its
    // initial value, its write-back and its error note. The members must be loaded before this
    // point, since the rows take their first values from them.
    for (const Field& f : {Field{"cfgHost", ConfigItemMode::TextBox, "Settings_Host", &host},
                           Field{"cfgRemoteHost", ConfigItemMode::TextBox, "Settings_RemoteHost", &remoteHost},
                           Field{"cfgUsername", ConfigItemMode::TextBox, "Settings_Username", &username},
                           Field{"cfgPassword", ConfigItemMode::Password, "Settings_Password", &password}}) {
        ConfigItem* r = addRow(_rows, f.name, f.mode, f.caption);
        r->setValue(*f.text);
        // The entry f lives only as long as the loop, so the handler captures the pointer itself;
        // that points to a member of the view and stays good for as long as the connection does.
        QString* field = f.text;
        connect(r, &ConfigItem::valueChanged, this, [r, field] { *field = r->value().toString(); });
        auto* note = new FieldErrorNote(QString::fromLatin1(f.name) + QStringLiteral("Error"));
        column->addWidget(note);
    }
    row(QStringLiteral("cfgHost"))->setSoftKeyboardType(QStringLiteral("url"));
    row(QStringLiteral("cfgRemoteHost"))->setSoftKeyboardType(QStringLiteral("url"));
    // Either host may be empty; what is given must be a host.
    for (auto [validator, name] : {std::pair{_hostValidator.get(), "cfgHost"}, std::pair{_remoteHostValidator.get(), "cfgRemoteHost"}}) {
        validator->required = false;
        // The notes were created in the loop above, so they can be found by name here; each then
        // follows the validator of its own host.
        errorNoteOf(row(QString::fromLatin1(name)))->follow(*validator);
    }

    ConfigItem* certificate = addRow(_rows, "cfgCertificate", ConfigItemMode::Button, "Settings_DownloadCertificate");
    certificate->setLabelStyle(QStringLiteral("button"));
    certificate->setIsReadOnly(true);
    certificate->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
        guarded("OpenCertificatePage", [this] { OpenCertificatePage(); });
    }, this);

    _grpAndroid->setObjectName(QStringLiteral("grpAndroid"));
    auto* group = new platform::VerticalLayout(_grpAndroid);
    group->setGap(0);
    group->setCrossAlign(platform::BoxLayout::Align::Justify);
    ConfigItem* remove = addRow(_grpAndroid, "cfgRemoveCertificates", ConfigItemMode::Button, "Settings_RemoveCertificates");
    remove->setLabelStyle(QStringLiteral("button"));
    remove->setIsReadOnly(true);
    remove->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
        guarded("RemoveCertificates", [this] { RemoveCertificates(); });
    }, this);
    // The group and its row are built on every platform and merely hidden away from Android, so a
    // lookup by name finds the row everywhere.
    _grpAndroid->setVisible(platform::PlatformProfile::isAndroid());
    contentLayout()->addWidget(_grpAndroid);
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // These two are the baselines for hasChanges, taken once the fields are loaded; a text
    // snapshot taken before that would make the loaded values count as edits.
    changeTracker = std::make_unique<ChangeTracker>(_settings);
    _textSnapshot = texts();
}

ConnectionSettingsView::~ConnectionSettingsView() = default;

ConfigItem* ConnectionSettingsView::addRow(QWidget* into, const char* name, int mode, const char* captionKey) {
    auto* r = new ConfigItem;
    r->setObjectName(QString::fromLatin1(name));
    r->setMode(mode);
    r->setStyleName(QStringLiteral("itemRow"));
    r->setLabel(resourceText(captionKey));
    into->layout()->addWidget(r);
    return r;
}

// Searches the whole view, not just _rows, since the row that removes certificates sits in
// _grpAndroid.
ConfigItem* ConnectionSettingsView::row(const QString& name) const { return findChild<ConfigItem*>(name); }

FieldErrorNote* ConnectionSettingsView::errorNoteOf(const ConfigItem* r) const {
    // The note's name is derived from its row's: "cfgHost" leads to "cfgHostErrorBox". A null row
    // gives a null note.
    return r ? findChild<FieldErrorNote*>(r->objectName() + QStringLiteral("ErrorBox")) : nullptr;
}

QStringList ConnectionSettingsView::texts() const { return {host, remoteHost, username, password}; }

// Typed text reaches _settings only in Save, so the tracker alone would miss it; the four texts
// are therefore compared with their snapshot as well. Typing a value and then restoring it counts
// as no change.
bool ConnectionSettingsView::hasChanges() const {
    return changeTracker && (changeTracker->HasChanged(_settings) || texts() != _textSnapshot);
}

void ConnectionSettingsView::Back() {
    // With edits pending the screen stays open, and the prompt is given a handler that runs Save;
    // without any, it closes at once.
    if (hasChanges()) {
        Main::Instance().DiscardPrompt(resourceText("DiscardChangesWarning"),
                                       [this](platform::Event&) { guarded("Save", [this] { Save(); }); });
        return;
    }
    Main::Instance().PopViewFromActiveTab();
}

// Both validators run before the results are combined. Joined directly with &&, an invalid first
// host would skip the second check, and the second note would not be brought up to date.
bool ConnectionSettingsView::validateHosts() {
    const bool hostValid = _hostValidator->validate(host).type() == QLatin1String(ValidationResultEvent::VALID);
    const bool remoteValid = _remoteHostValidator->validate(remoteHost).type() == QLatin1String(ValidationResultEvent::VALID);
    return hostValid && remoteValid;
}

void ConnectionSettingsView::Save() {
    LogHelper::info(QStringLiteral("ConnectionSettingsView.Save"));
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    ShowLoading(QString(), 0);
    const HideLoadingOnExit hide{this};
    Main& main = Main::Instance();

    // Blanks are no host: both are judged as they will be stored.
    const QString trimmedHost = host.trimmed();
    const QString trimmedRemote = remoteHost.trimmed();
    // One host is enough: an empty main host with a remote one passes, and so does the reverse.
    // This check and the two after it return before any setting or credential is written, so a
    // refused Save leaves the stored state as it was.
    if (trimmedHost.isEmpty() && trimmedRemote.isEmpty()) {
        main.Alert(resourceText("Settings_InvalidServer"), ALERT_MILLISECONDS);
        return;
    }
    if (username.isEmpty() || password.isEmpty()) {
        main.Alert(resourceText("Settings_InvalidCredentials"), ALERT_MILLISECONDS);
        return;
    }
    if (!validateHosts()) {
        main.Alert(resourceText(HostValidator::INVALID_HOST), ALERT_MILLISECONDS);
        return;
    }

    _settings.Host = trimmedHost;
    _settings.RemoteHost = trimmedRemote;
    const QString trimmedUsername = username.trimmed();

    // Dropped on every Save that passes the checks, even if only the password changed, so the new
    // session does not start with the old user's objects.
    User::setCurrentUser(nullptr);
    UserPreferences::setCurrentPrefs(nullptr);

    UserCredentials& credentials = UserCredentials::Current();
    const Preferences& current = Preferences::GetCurrentPreferences(TAG);
    // Must run while the credentials and the live preferences still hold the old values; after the
    // assignments further down, both sides would be equal and the cleanup would never run. A
    // change of only the remote host or the password does not count, so the stored data and the
    // softphone settings survive it.
    if (trimmedUsername != credentials.QsvUsername || trimmedHost != current.Host) {
        LogHelper::info(QStringLiteral("ConnectionSettingsView.Save: the user or the server changed, from {0} at {1} to {2} at {3}"),
                        credentials.QsvUsername, current.Host, trimmedUsername, trimmedHost);
        // These go into the screen's record, which becomes the live one below, so the new user
        // starts without a softphone and dials from the local device.
        _settings.SoftphoneEndpoint = QString();
        _settings.IsSoftphoneEnabled = false;
        _settings.DiallingMode = DiallingModes::LocalDevice;
        LogHelper::info(QStringLiteral("ConnectionSettingsView.Save: clearing the application store"));
        // The store is cleared ahead of the saves below; the other way round, anything they had
        // put in it would be lost. A failed clear is logged and Save carries on.
        if (!persistenceManager().clear()) LogHelper::error(QStringLiteral("ConnectionSettingsView.Save: the application store could not be written"));
        // The previous user's saved record and cached pages are theirs too.
        User::clearUser();
        Cache::Instance().ClearCache();
        NotificationHandler::Instance().deRegister();
    }

    // The record is made current first, because SaveToPersistence is given only the tag and not
    // the record.
    Preferences::SetCurrentPreferences(TAG, _settings);
    Preferences::SaveToPersistence(TAG);

    // The user name is stored trimmed, in the same form as it was compared above; the password is
    // kept exactly as typed, since blanks may belong to it.
    credentials.QsvUsername = trimmedUsername;
    credentials.QsvPassword = password;
    credentials.SaveToPersistence();

    // The new settings are passed on here only when the softphone is off, together with an empty
    // status text; the reset follows in either case. With no instance there is nothing to do.
    if (ISoftphone* softphone = ISoftphone::Instance()) {
        if (!_settings.IsSoftphoneEnabled) {
            softphone->applySettings(_settings);
            softphone->setStatusText(QString());
        }
        softphone->resetSoftphone();
    }

    WCF& wcf = WCF::Instance();
    // Comes after the hosts and credentials are stored, so that the new session can start from
    // them. The connected flag is lowered first, then the service is initialised, and only then is
    // the session requested.
    wcf.setHasBeenConnected(false);
    wcf.initialise();
    wcf.CreateSession();
    // The overlay guard runs after this, as Save returns, and still uses the view, so the pop must
    // not destroy the view on the spot.
    main.PopViewFromActiveTab();
}

// Closes the screen directly, without the check that Back makes, so pending edits are neither
// prompted for nor saved.
void ConnectionSettingsView::OnCertTrusted() {
    guarded("OnCertTrusted", [] {
        if (Main::exists()) Main::Instance().PopViewFromActiveTab();
    });
}

// Text just typed into the host row has no effect here until Save stores it, and the remote host
// is not used in its place when the main host is empty.
void ConnectionSettingsView::OpenCertificatePage() {
    // The host stored when the screen opened: the certificate belongs to the server in use.
    if (_settings.Host.isEmpty()) {
        Main::Instance().Alert(resourceText("DOWNLOAD_CERT_MISSING_HOST"), ALERT_MILLISECONDS);
        return;
    }
    platform::net::UrlOpener::open(QUrl(CertificatePrompt::downloadUrl(_settings.Host)));
}

void ConnectionSettingsView::RemoveCertificates() {
    // The removal happens in the handler given to the prompt, not here. That handler captures
    // nothing, so it does not depend on the view still being there.
    Main::Instance().Confirm(QStringLiteral("Remove all trusted certificates?"), [](platform::Event&) {
        guarded("removeAllCertificateExceptions", [] {
            LogHelper::info(QStringLiteral("ConnectionSettingsView: removing all trusted certificates"));
            AndroidHttpService::removeAllCertificateExceptions();
        });
    }, true, QStringLiteral("Remove"));
}
