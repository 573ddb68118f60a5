#include "views/settings/InitialConnectionSettingsView.h"

#include "Main.h"
#include "Preferences.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/ViewNavigatorEvent.h"
#include "validators/HostValidator.h"
#include "validators/Validator.h"
#include "views/CertificatePrompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpacerItem>
#include <QUrl>
#include <memory>

using platform::DesignMetrics;

namespace {
// part in a box of its own with paddings (design pixels), the part as wide as the box.
QWidget* padded(QWidget* part, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    box->setObjectName(part->objectName() + QStringLiteral("Box"));
    auto* layout = new platform::VerticalLayout(box);
    layout->setPaddings(DesignMetrics::px(left), DesignMetrics::px(top), DesignMetrics::px(right), DesignMetrics::px(bottom));
    layout->setCrossAlign(platform::BoxLayout::Align::Justify);
    layout->addWidget(part);
    return box;
}

const QString TAG = QStringLiteral("InitialConnectionSettingsView");
constexpr int ALERT_MILLISECONDS = 5000;

QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

ConfigItem* makeRow(const char* name, int mode, const char* captionKey) {
    auto* row = new ConfigItem;
    row->setObjectName(QString::fromLatin1(name));
    row->setMode(mode);
    row->setLabel(text(captionKey));
    return row;
}
} // namespace

InitialConnectionSettingsView::InitialConnectionSettingsView()
    : _sessionListenerOwner(new QObject(this)), _cfgHost(makeRow("cfgHost", ConfigItemMode::TextBox, "Settings_Host")),
      _cfgUsername(makeRow("cfgUsername", ConfigItemMode::TextBox, "Settings_Username")),
      _cfgPassword(makeRow("cfgPassword", ConfigItemMode::Password, "Settings_Password")),
      _cfgCertificate(makeRow("cfgCertificate", ConfigItemMode::Button, "Settings_DownloadCertificate")),
      _btnSave(new platform::Button(text("Settings_Save"))), _btnContentSave(new platform::Button(text("Settings_Connect"))) {
    setObjectName(TAG);
    setTitle(text("Settings_GetStarted"));
    setTabBarVisible(false);
    connectionWarningEnabled = false;

    _btnSave->setObjectName(QStringLiteral("btnSave"));
    _btnSave->setStyleName(QStringLiteral("actionBarButton"));
    _btnSave->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Save(); }, this);
    setActionContent({_btnSave});

    // Read once, at creation: what an earlier attempt stored comes back for correction.
    _host = Preferences::GetCurrentPreferences(TAG).Host;
    try {
        UserCredentials& credentials = UserCredentials::Current();
        _username = credentials.QsvUsername;
        _password = credentials.QsvPassword;
    } catch (const std::exception& e) {
        // No secure storage: the screen still opens; Save tells the user.
        LogHelper::error(QStringLiteral("InitialConnectionSettingsView: the credentials cannot be read: {0}"), e.what());
    }

    auto* intro = new platform::Label(text("Settings_GetStartedIntro"));
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setStyleName(QStringLiteral("itemRow secondaryInfo"));
    intro->setMaxDisplayedLines(0);
    contentLayout()->addWidget(padded(intro, 30, 28, 30, 20));

    _cfgHost->setStyleName(QStringLiteral("itemRow"));
    _cfgHost->setSoftKeyboardType(QStringLiteral("url"));
    _cfgHost->setReturnKeyLabel(QStringLiteral("next"));
    _cfgUsername->setStyleName(QStringLiteral("itemRow"));
    _cfgUsername->setReturnKeyLabel(QStringLiteral("next"));
    _cfgPassword->setStyleName(QStringLiteral("itemRow"));
    _cfgPassword->setReturnKeyLabel(QStringLiteral("go"));
    bindRow(_cfgHost, "host");
    bindRow(_cfgUsername, "username");
    bindRow(_cfgPassword, "password");
    // The host is judged as it will be stored: trimmed, and a host only.
    hostValidator.reset(makeValidator("host", _cfgHost, new HostValidator));
    usernameValidator.reset(makeValidator("username", _cfgUsername));
    passwordValidator.reset(makeValidator("password", _cfgPassword));

    // Enter moves on to the next box; on the last one it saves.
    connect(_cfgHost->textDisplay(), &QLineEdit::returnPressed, this, [this] { _cfgUsername->textDisplay()->setFocus(); });
    connect(_cfgUsername->textDisplay(), &QLineEdit::returnPressed, this, [this] { _cfgPassword->textDisplay()->setFocus(); });
    connect(_cfgPassword->textDisplay(), &QLineEdit::returnPressed, this, [this] {
        try {
            Save();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("InitialConnectionSettingsView.Save: exception {0}"), e.what());
        }
    });

    _btnContentSave->setObjectName(QStringLiteral("btnContentSave"));
    _btnContentSave->setStyleName(QStringLiteral("popupButton popupDefaultButton"));
    _btnContentSave->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Save(); }, this);
    contentLayout()->addWidget(padded(_btnContentSave, 30, 40, 30, 28));

    _cfgCertificate->setStyleName(QStringLiteral("itemRow"));
    _cfgCertificate->setLabelStyle(QStringLiteral("button"));
    _cfgCertificate->setIsReadOnly(true);
    _cfgCertificate->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { OpenCertificatePage(); }, this);
    contentLayout()->addWidget(_cfgCertificate);
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Taken off its navigator (not merely covered): no session may move the tabs any more.
    addEventListener(platform::ViewNavigatorEvent::REMOVING, [this](platform::Event& e) {
        if (static_cast<platform::ViewNavigatorEvent&>(e).action() != platform::ViewNavigatorEvent::PUSH) stopListening();
    }, this);

    LogHelper::info(QStringLiteral("InitialConnectionSettingsView: created, host {0}"), _host);
}

// The session listener belongs to this screen and goes with it.
InitialConnectionSettingsView::~InitialConnectionSettingsView() = default;

void InitialConnectionSettingsView::bindRow(ConfigItem* row, const char* property) {
    row->setValue(this->property(property));
    contentLayout()->addWidget(row);
    auto* error = new platform::Label;
    error->setObjectName(row->objectName() + QStringLiteral("Error"));
    error->setStyleName(QStringLiteral("itemRow error"));
    error->setMaxDisplayedLines(0);
    error->setStyle(QStringLiteral("paddingTop"), 0);
    error->setStyle(QStringLiteral("paddingBottom"), 0);
    error->setStyle(QStringLiteral("fontSize"), 24);
    // Under its row, taking room only while it shows.
    QWidget* note = padded(error, 30, 10, 30, 6);
    note->hide();
    contentLayout()->addWidget(note);
    _errorLabels.append({row, error});
    const QByteArray name(property);
    connect(row, &ConfigItem::valueChanged, this, [this, row, name] {
        setProperty(name.constData(), row->value().toString());
    });
}

Validator* InitialConnectionSettingsView::makeValidator(const char* property, ConfigItem* row, Validator* validator) {
    if (!validator) validator = new Validator;
    validator->source = this;
    validator->property = QString::fromLatin1(property);
    platform::Label* error = errorLabelOf(row);
    validator->addEventListener(QString::fromLatin1(ValidationResultEvent::INVALID), [error](platform::Event& e) {
        error->setText(static_cast<ValidationResultEvent&>(e).message());
        error->parentWidget()->show();
    }, this);
    validator->addEventListener(QString::fromLatin1(ValidationResultEvent::VALID), [error](platform::Event&) {
        error->setText(QString());
        error->parentWidget()->hide();
    }, this);
    return validator;
}

platform::Label* InitialConnectionSettingsView::errorLabelOf(const ConfigItem* row) const {
    for (const auto& pair : _errorLabels)
        if (pair.first == row) return pair.second;
    return nullptr;
}

void InitialConnectionSettingsView::setHost(const QString& host) {
    if (host == _host) return;
    _host = host;
    Q_EMIT hostChanged();
}

void InitialConnectionSettingsView::setUsername(const QString& username) {
    if (username == _username) return;
    _username = username;
    Q_EMIT usernameChanged();
}

void InitialConnectionSettingsView::setPassword(const QString& password) {
    if (password == _password) return;
    _password = password;
    Q_EMIT passwordChanged();
}

void InitialConnectionSettingsView::Save() {
    LogHelper::info(QStringLiteral("InitialConnectionSettingsView.Save"));
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();

    // All three together, so that every field in need is marked at once.
    const auto invalid = Validator::validateAll({hostValidator.get(), usernameValidator.get(), passwordValidator.get()});
    if (!invalid.isEmpty()) return;

    const QString host = _host.trimmed();
    const QString username = _username.trimmed();

    Preferences& prefs = Preferences::GetCurrentPreferences(TAG);
    if (!host.isEmpty() && host != prefs.Host) {
        LogHelper::info(QStringLiteral("InitialConnectionSettingsView.Save: host {0}"), host);
        prefs.Host = host;
        Preferences::SaveToPersistence(TAG);
    }

    // The password exactly as typed: blanks can belong to it.
    try {
        UserCredentials& credentials = UserCredentials::Current();
        credentials.QsvUsername = username;
        credentials.QsvPassword = _password;
        credentials.SaveToPersistence();
    } catch (const std::exception& e) {
        // Without secure storage there is nothing to sign in with: say so rather than do nothing.
        LogHelper::error(QStringLiteral("InitialConnectionSettingsView.Save: {0}"), e.what());
        Main::Instance().Alert(QString::fromUtf8(e.what()), ALERT_MILLISECONDS);
        return;
    }

    WCF& wcf = WCF::Instance();
    wcf.setHasBeenConnected(false);
    wcf.initialise();
    if (!_awaitingSession) {
        _awaitingSession = true;
        // Owned apart from the screen: the base view drops the listeners the screen itself owns
        // whenever it leaves the stage or is deactivated.
        wcf.addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [this](platform::Event&) { onSessionCreated(); },
                             _sessionListenerOwner);
    }
    wcf.CreateSession();
}

void InitialConnectionSettingsView::onSessionCreated() {
    stopListening();
    LogHelper::info(QStringLiteral("InitialConnectionSettingsView.onSessionCreated"));
    // The homepage tab back to its first screen takes this screen and the agreement pages off it.
    // The application reloads the user, as it does for every new session of the run.
    Main::Instance().showHomepageTab();
}

void InitialConnectionSettingsView::stopListening() {
    if (!_awaitingSession) return;
    _awaitingSession = false;
    WCF::Instance().removeEventListeners(QString::fromLatin1(WCF::SESSION_CREATED), _sessionListenerOwner);
}

void InitialConnectionSettingsView::OnCertTrusted() {
    try {
        LogHelper::info(QStringLiteral("InitialConnectionSettingsView.OnCertTrusted"));
        // The session asked for with the trust is on its way: the screen stays, with the user's
        // entries, until it comes (then the homepage, as after any Save) or is refused (then its
        // text shows here, as a refusal without the prompt does, and the user can put it right).
        if (!_awaitingSession) {
            _awaitingSession = true;
            WCF::Instance().addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [this](platform::Event&) { onSessionCreated(); },
                                             _sessionListenerOwner);
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("InitialConnectionSettingsView.OnCertTrusted: exception {0}"), e.what());
    }
}

void InitialConnectionSettingsView::OpenCertificatePage() {
    if (_host.isEmpty()) {
        Main::Instance().Alert(text("DOWNLOAD_CERT_MISSING_HOST"), ALERT_MILLISECONDS);
        return;
    }
    platform::net::UrlOpener::open(QUrl(CertificatePrompt::downloadUrl(_host)));
}
