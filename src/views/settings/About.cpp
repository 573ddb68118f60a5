/*
 * Builds a screen of read-only rows: the version and the primary extension are read once in the
 * constructor, while the three server values come from ServerSettings. A request for the site
 * information goes out at the end of construction; its answer is read into ServerSettings, whose
 * change signals bring showServerFacts back to refill the rows. Those rows are found by object
 * name, so the names given to addValue and those asked of row() must agree.
 */
#include "views/settings/About.h"

#include "Constants.h"
#include "Main.h"
#include "ServerSettings.h"
#include "ServiceHelpers.h"
#include "User.h"
#include "WCF.h"
#include "components/BackButton.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "components/Icons.h"
#include "dto/ClientDeviceInfo.h"
#include "dto/ContactNumber.h"
#include "enums/UserDeviceTypes.h"
#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/VerticalLayout.h"

#include <QSpacerItem>
#include <QUrl>

namespace {
// Gives the first number of the primary extension type, or an empty string when there is no user
// or no such number; null entries are passed over.
QString primaryExtensionOf(const User* user) {
    if (!user) return QString();
    for (const ContactNumber* n : user->Numbers())
        if (n && n->UserDeviceType() == UserDeviceTypes::PrimaryExtension) return n->Number();
    return QString();
}
} // namespace

About::About() : _rows(new QWidget) {
    setObjectName(QStringLiteral("About"));
    setTitle(resourceText("About"));
    setTabBarVisible(false);
    setNavigationContent({new BackButton("About", [] {
        if (Main::exists()) Main::Instance().PopViewFromActiveTab();
    })});

    // The very text the client gives the server as its version.
    version = ClientDeviceInfo().ClientVersion;
    primaryExtn = primaryExtensionOf(User::CurrentUser());

    auto* logo = new platform::BitmapImage;
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setSource(Icons::BraskLogo);
    logo->setFixedSize(platform::DesignMetrics::px(360), platform::DesignMetrics::px(160));
    auto* logoBox = new QWidget;
    auto* logoRow = new platform::VerticalLayout(logoBox);
    logoRow->setPaddings(0, platform::DesignMetrics::px(50), 0, platform::DesignMetrics::px(30));
    logoRow->setCrossAlign(platform::BoxLayout::Align::Center);
    logoRow->addWidget(logo);
    contentLayout()->addWidget(logoBox);

    auto* column = new platform::VerticalLayout(_rows);
    column->setGap(0);
    column->setCrossAlign(platform::BoxLayout::Align::Justify);
    contentLayout()->addWidget(_rows);
    addValue("cfgVersion", "About_Version", version);
    addValue("cfgExtension", "About_Extension", primaryExtn);
    addValue("cfgServerVersion", "About_ServerVersion", QString());
    addValue("cfgSiteID", "About_SiteID", QString());
    addValue("cfgLicenceID", "About_LicenceID", QString());
    // Fills the three rows just added as empty with what ServerSettings already holds, so known
    // values need not wait for the answer. The rows must exist by now, as the result of row() is
    // used without a null check.
    showServerFacts();

    auto* link = new ConfigItem;
    link->setObjectName(QStringLiteral("cfgWebSite"));
    link->setMode(ConfigItemMode::Button);
    link->setStyleName(QStringLiteral("itemRow"));
    link->setLabelStyle(QStringLiteral("button"));
    link->setIsReadOnly(true);
    link->setLabel(Constants::MakerWebSite());
    link->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
        runGuarded("About", "openWebSite", [this] { openWebSite(); });
    }, this);
    column->addWidget(link);
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Shown as they change, whoever changes them.
    ServerSettings& facts = ServerSettings::Instance();
    // The three signals share one slot, which rewrites all three rows whichever value changed.
    // With this as the receiver, the connections end with the screen.
    for (auto signal : {&ServerSettings::VersionChanged, &ServerSettings::SiteIDChanged, &ServerSettings::LicenceIDChanged})
        connect(&facts, signal, this, &About::showServerFacts);

    // Set before the request is made, since the responder is handed to its token below. Neither
    // handler captures the screen: a result reaches the rows by way of ServerSettings and its
    // signals. An empty result is dropped, so the values already known stay.
    crServerInfo.result = [](const platform::net::ResultEvent& event) {
        runGuarded("About", "GetSiteInfo", [&] {
            if (event.result.isEmpty()) return;
            if (!ServerSettings::Instance().readSiteInfo(event.result))
                LogHelper::error(QStringLiteral("About: the site information could not be read"));
        });
    };
    // What is known stays shown; a fault is not the user's concern here.
    crServerInfo.fault = [](const platform::net::FaultEvent&) { LogHelper::info(QStringLiteral("About: the site information was not answered")); };
    runGuarded("About", "GetSiteInfo", [this] {
        // With a null token there is no answer to wait for, and the rows keep what they show.
        if (const WCF::Token token = WCF::Instance().GetSiteInfo()) token->addResponder(crServerInfo);
    });
}

// Appends to the layout of _rows, so the order of the calls is the order on the screen.
ConfigItem* About::addValue(const char* name, const char* captionKey, const QString& value) {
    auto* row = new ConfigItem;
    row->setObjectName(QString::fromLatin1(name));
    row->setMode(ConfigItemMode::Label);
    row->setIsReadOnly(true);
    row->setStyleName(QStringLiteral("itemRow"));
    row->setLabel(resourceText(captionKey));
    row->setValue(value);
    _rows->layout()->addWidget(row);
    return row;
}

ConfigItem* About::row(const QString& name) const { return _rows->findChild<ConfigItem*>(name); }

void About::showServerFacts() {
    const ServerSettings& facts = ServerSettings::Instance();
    row(QStringLiteral("cfgServerVersion"))->setValue(facts.Version());
    row(QStringLiteral("cfgSiteID"))->setValue(facts.SiteID());
    row(QStringLiteral("cfgLicenceID"))->setValue(facts.LicenceID());
}

// The scheme is added here because the same constant, without it, is the label of the link.
void About::openWebSite() { platform::net::UrlOpener::open(QUrl(QStringLiteral("http://") + Constants::MakerWebSite())); }
