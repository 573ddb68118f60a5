/*
 * Edits a private copy of the preferences for the server, the gateway and the call display, and
 * commits it only on Save. Activation copies the current preferences into _settings and fills the
 * rows from it; after that, each row's change signal writes its value back into _settings. Save
 * stores the copy, starts the server client and the softphone over, and leaves the screen. The two
 * button rows work outside this cycle: one lists the certificate exceptions, the other wipes the
 * stored data once the user has agreed.
 */
#include "views/settings/DeveloperSettingsView.h"

#include "DeveloperReset.h"
#include "ISoftphone.h"
#include "ISIPCallHandler.h"
#include "Main.h"
#include "ServiceHelpers.h"
#include "User.h"
#include "WCF.h"
#include "components/BackButton.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "httpProxy/HttpProxy.h"
#include "logging/LogHelper.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentCache.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/View.h"

#include <QDir>
#include <QSpacerItem>

namespace {
const QString TAG = QStringLiteral("DeveloperSettingsView");

// The connection values that Save restores when developer mode has been left.
const QString DEFAULT_WCF_PORT = QStringLiteral("8185");
// The value carries a path after the number, so SipPort is text and must not be treated as a plain
// port number.
const QString DEFAULT_SIP_PORT = QStringLiteral("8190/SIPGateway");
constexpr double DEFAULT_WCF_TIMEOUT_SECONDS = 10;

void guarded(const char* where, const std::function<void()>& body) { runGuarded("DeveloperSettingsView", where, body); }
} // namespace

// Builds and wires the rows once, without values. showSettings finds them again by the object
// names given here, so a row renamed in one place has to be renamed in the other.
DeveloperSettingsView::DeveloperSettingsView() : _rows(new QWidget), _btnSave(new platform::Button(resourceText("Settings_Save"))) {
    setObjectName(TAG);
    setTitle(QStringLiteral("Developer Mode"));
    setTabBarVisible(false);
    // Leaving this way stores nothing and does not ask: edits live only in _settings until Save
    // commits them.
    setNavigationContent({new BackButton("DeveloperSettingsView", [] {
        if (Main::exists()) Main::Instance().PopViewFromActiveTab();
    })});
    _btnSave->setObjectName(QStringLiteral("btnSave"));
    _btnSave->setStyleName(QStringLiteral("actionBarButton"));
    _btnSave->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { guarded("Save", [this] { Save(); }); }, this);
    setActionContent({_btnSave});

    auto* column = new platform::VerticalLayout(_rows);
    column->setGap(0);
    column->setCrossAlign(platform::BoxLayout::Align::Justify);
    contentLayout()->addWidget(_rows);

    // Each row writes into the copy as it changes; the copy is taken anew on every activation.
    auto toggle = [this](const char* name, const char* caption, bool Preferences::*field) {
        ConfigItem* r = addRow(name, ConfigItemMode::Toggle, QString::fromLatin1(caption));
        // The pointer to member picks the field: for cfgDevMode a change lands in
        // _settings.IsDevModeEnabled. Row and field are captured by value because the handler
        // outlives this call.
        connect(r, &ConfigItem::isCheckedChanged, this, [this, r, field] { _settings.*field = r->isChecked(); });
    };
    auto text = [this](const char* name, const char* caption, QString Preferences::*field) {
        ConfigItem* r = addRow(name, ConfigItemMode::TextBox, QString::fromLatin1(caption));
        connect(r, &ConfigItem::valueChanged, this, [this, r, field] { _settings.*field = r->value().toString(); });
    };
    toggle("cfgDevMode", "Developer mode", &Preferences::IsDevModeEnabled);
    text("cfgWcfPort", "Server port", &Preferences::WcfPort);
    text("cfgSipHostOverride", "Gateway host", &Preferences::SipHostOverride);
    text("cfgSipPort", "Gateway port", &Preferences::SipPort);
    toggle("cfgForceSipCallControl", "Call control over the gateway", &Preferences::ForceSipCallControl);
    ConfigItem* timeout = addRow("cfgWcfTimeout", ConfigItemMode::TextBox, QStringLiteral("Time-out (s)"));
    timeout->setSoftKeyboardType(QStringLiteral("number"));
    connect(timeout, &ConfigItem::valueChanged, this, [this, timeout] {
        // Only a number can be stored; anything else leaves the time-out as it was.
        bool ok = false;
        // The text is read with a decimal point whatever the locale: " 2.5 " is stored as 2.5,
        // while "2,5" and an empty box fail and change nothing.
        const double seconds = timeout->value().toString().trimmed().toDouble(&ok);
        if (ok) _settings.WcfTimeoutSeconds = seconds;
    });
    toggle("cfgUseCallkit", "Call display integration", &Preferences::UseCallkit);

    ConfigItem* certificates = addRow("cfgCertificates", ConfigItemMode::Button, QStringLiteral("Trusted certificates"));
    certificates->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
        guarded("showCertificateExceptions", [this] { showCertificateExceptions(); });
    }, this);
    ConfigItem* clear = addRow("cfgClearData", ConfigItemMode::Button, QStringLiteral("Clear all stored user data"));
    clear->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
        guarded("clearStoredData", [this] { clearStoredData(); });
    }, this);
    for (ConfigItem* button : {certificates, clear}) {
        button->setLabelStyle(QStringLiteral("button"));
        button->setIsReadOnly(true);
    }
    // Takes up the spare height, which keeps the rows together at the top.
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    addEventListener(platform::View::VIEW_ACTIVATE, [this](platform::Event&) { guarded("onViewActivated", [this] { onActivated(); }); }, this);
}

// Appends to the column, so the order of the calls is the order on the screen. The layout of _rows
// must already be installed, as the constructor does before its first call.
ConfigItem* DeveloperSettingsView::addRow(const char* name, int mode, const QString& caption) {
    auto* r = new ConfigItem;
    r->setObjectName(QString::fromLatin1(name));
    r->setMode(mode);
    r->setStyleName(QStringLiteral("itemRow"));
    r->setLabel(caption);
    _rows->layout()->addWidget(r);
    return r;
}

// Gives null when no row has that name.
ConfigItem* DeveloperSettingsView::row(const QString& name) const { return _rows->findChild<ConfigItem*>(name); }

// The assignment makes a full copy, so edits that were not saved are gone after the next
// activation. The read-only flag has to be set before showSettings, which applies it.
void DeveloperSettingsView::onActivated() {
    _settings = Preferences::GetCurrentPreferences(TAG);
    _callKitSettingReadonly = platform::PlatformProfile::isAndroid();
    showSettings();
}

void DeveloperSettingsView::showSettings() {
    const Preferences s = _settings;  // the rows write back as they are filled
    row(QStringLiteral("cfgDevMode"))->setIsChecked(s.IsDevModeEnabled);
    row(QStringLiteral("cfgWcfPort"))->setValue(s.WcfPort);
    row(QStringLiteral("cfgSipHostOverride"))->setValue(s.SipHostOverride);
    row(QStringLiteral("cfgSipPort"))->setValue(s.SipPort);
    row(QStringLiteral("cfgForceSipCallControl"))->setIsChecked(s.ForceSipCallControl);
    // Six significant digits are shown: 10 appears as "10", but 0.1234567 as "0.123457".
    row(QStringLiteral("cfgWcfTimeout"))->setValue(QString::number(s.WcfTimeoutSeconds));
    ConfigItem* callKit = row(QStringLiteral("cfgUseCallkit"));
    callKit->setIsChecked(s.UseCallkit);
    // On Android the row shows the stored choice but cannot be switched, so Save writes back the
    // value it had.
    callKit->setEnabled(!_callKitSettingReadonly);
    // Undoes what the rows wrote while being filled. A time-out of 0.1234567 came back from its
    // row as 0.123457; this restores the exact value, so a Save without edits does not round it.
    _settings = s;
}

// The preferences are committed before the server client and the softphone start over, so whatever
// these read from them is already new.
void DeveloperSettingsView::Save() {
    LogHelper::info(QStringLiteral("DeveloperSettingsView.Save"));
    // With developer mode off, what was typed in these fields is dropped: a server port of 9000
    // goes back to 8185. UseCallkit is not among them and is stored as set.
    if (!_settings.IsDevModeEnabled) {
        _settings.WcfPort = DEFAULT_WCF_PORT;
        _settings.SipHostOverride = QString();
        _settings.SipPort = DEFAULT_SIP_PORT;
        _settings.ForceSipCallControl = false;
        _settings.WcfTimeoutSeconds = DEFAULT_WCF_TIMEOUT_SECONDS;
    }
    Preferences::SetCurrentPreferences(TAG, _settings);
    // Receives only the tag, not _settings, so the copy must have been made current by the call
    // before.
    Preferences::SaveToPersistence(TAG);

    WCF& wcf = WCF::Instance();
    wcf.setHasBeenConnected(false);
    wcf.initialise();
    // Nothing here listens for the outcome; the screen closes without waiting for the session.
    wcf.CreateSession();
    if (ISoftphone* softphone = ISoftphone::Instance()) softphone->initialise(true);
    if (Main::exists()) Main::Instance().PopViewFromActiveTab();
}

// If the proxy throws, the reason goes to the log and no alert appears. An empty list is shown as
// "(none)".
void DeveloperSettingsView::showCertificateExceptions() {
    QString list;
    try {
        list = HttpProxy::Instance().getCertificateExceptions();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DeveloperSettingsView.showCertificateExceptions: {0}"), QString::fromUtf8(e.what()));
        return;
    }
    if (list.isEmpty()) list = QStringLiteral("(none)");
    if (Main::exists()) Main::Instance().Alert(QStringLiteral("Thumbprint exceptions: \n") + list);
}

void DeveloperSettingsView::clearStoredData() {
    if (!Main::exists()) return;
    Main::Instance().Confirm(QStringLiteral("Clear all stored user data?"), [](platform::Event&) {
        // The answer comes after clearStoredData has returned, outside the guard around it, so the
        // wipe gets its own. Nothing of the screen is captured, so the handler does not depend on
        // the screen still existing.
        guarded("clearAllUserData", [] {
            clearAllUserData();
            if (Main::exists()) Main::Instance().Alert(QStringLiteral("All user settings have been removed"), ALERT_MILLISECONDS);
        });
    });
}

void DeveloperSettingsView::clearAllUserData() {
    LogHelper::info(QStringLiteral("DeveloperSettingsView: clearing all stored user data"));
    // What the process still holds of the user goes first, while the softphone can still say
    // goodbye to the gateway with the old session.
    if (ISoftphone* softphone = ISoftphone::Instance()) {
        softphone->resetSoftphone();
        if (ISIPCallHandler* sip = softphone->SIPHandler()) sip->disconnect();
    }
    WCF::Instance().endSession();
    if (Main::exists()) Main::Instance().ImageCache().removeAllCacheEntries();

    // The application store, the preferences, the saved user, the trusted certificates (in
    // memory, in the proxy and stored), the encrypted store and the credentials in memory.
    DeveloperReset::ResetLocalData();
    // The softphone takes the settings as they now are: off.
    if (ISoftphone* softphone = ISoftphone::Instance()) {
        // Has to follow ResetLocalData; any earlier, the softphone would still find the old user's
        // settings.
        softphone->initialise();
        softphone->setStatusText(QString());
    }

    // Removes the folder itself as well. Qt carries on past an entry it cannot delete and returns
    // false at the end, so the logged failure means that part of the content is left.
    QDir dir(platform::Storage::privateDir());
    if (dir.exists() && !dir.removeRecursively())
        LogHelper::error(QStringLiteral("DeveloperSettingsView: the private storage could not be deleted whole"));
}
