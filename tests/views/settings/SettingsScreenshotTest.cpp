// Pictures of the settings screens in two locales, for a person to look at: build/screens.
#include "../ShellFixture.h"

#include "Preferences.h"
#include "ServerSettings.h"
#include "Softphone.h"
#include "UserCredentials.h"
#include "components/ConfigItem.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/PhysicalDeviceTypes.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "views/settings/About.h"
#include "views/settings/CallSettings.h"
#include "views/settings/ConnectionSettingsView.h"
#include "views/settings/DeveloperSettingsView.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SoftphoneSettingsView.h"

#include <QDir>
#include <QImage>

namespace {

// Walks the shell through the settings screens with fixed user, server and preference values and
// writes one PNG for each picture and locale. The data is set once, before the loop over the
// locales; in the loop, open() brings a screen up by way of the homepage tab and save() grabs the
// window into the folder returned here, a sibling of the executable's folder that is made if
// absent. save() also checks the title, so a run can fail even though its product is pictures. The
// locale chain and the transition switch outlive a test, so TearDown() sets both again.
QString screensDir() {
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

class SettingsScreenshotTest : public ShellFixture {
protected:
    void SetUp() override {
        platform::ViewNavigator::setTransitionsEnabled(false);
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        // The test ends with fr_CA at the head of the chain; without this line a later test in the
        // same process would start in that locale.
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
        platform::ViewNavigator::setTransitionsEnabled(true);
        // The softphone is a singleton apart from the shell, so it is reset once the shell has
        // been torn down, and only if there is one.
        if (ISoftphone::Instance()) Softphone::resetInstance();
    }
    void save(const QString& name) {
        settle();
        // Every screen's title is shown whole, in every locale.
        int titles = 0;
        // The search covers the whole window and can also meet titles that are hidden or empty;
        // the next line passes over those, so only a title that can be seen is measured.
        for (const platform::Label* title : main->window()->findChildren<platform::Label*>(QStringLiteral("titleDisplay"))) {
            if (!title->isVisible() || title->text().isEmpty()) continue;
            ++titles;
            EXPECT_FALSE(title->isTruncated()) << name.toStdString() << ": " << title->text().toStdString();
        }
        // With 0 titles the truncation check above would have passed without looking at anything;
        // with 2, two titles would be showing at once.
        EXPECT_EQ(titles, 1) << name.toStdString();
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // The suffix of the name selects the image format. A failed ASSERT here returns from
        // save() alone, so the test goes on to its next picture, though it is marked as failed.
        ASSERT_TRUE(shot.save(screensDir() + QLatin1Char('/') + name));
    }
    // The softphone entry's number, 2190, is the one the test sets as SoftphoneEndpoint; keep the
    // two equal. The mobile entry has a display form that differs from its number, and -1 where
    // the two extensions have a physical device type.
    static void installDemoUser() {
        auto* user = new User;
        user->setID(QStringLiteral("u-1"));
        QList<ContactNumber*> list;
        const struct {
            const char* number;
            const char* display;
            int type;
            int role;
            int physical;
        } numbers[] = {{"2100", "2100", DestinationTypes::Desk, 1, PhysicalDeviceTypes::SIPExtension},
                       {"2190", "2190", DestinationTypes::Softphone, 4, PhysicalDeviceTypes::SIPExtension},
                       {"07700900461", "07700 900461", DestinationTypes::Mobile, 32, -1}};
        for (const auto& n : numbers) {
            auto* c = new ContactNumber;
            c->setNumber(QString::fromLatin1(n.number));
            c->setDisplayNumber(QString::fromLatin1(n.display));
            c->setDestinationType(n.type);
            c->setUserDeviceType(n.role);
            c->setPhysicalDeviceType(n.physical);
            list << c;
        }
        user->setNumbers(list);
        User::setCurrentUser(user);
    }
    // Gives null when the screen shown after the load is not a V, so callers assert the result
    // before they save a picture.
    template <class V>
    V* open(const QVariant& data = {}) {
        main->showHomepageTab();
        settle();
        main->LoadView(platform::ViewClass::of<V>(), data, 0);
        settle();
        return qobject_cast<V*>(active());
    }
};

TEST_F(SettingsScreenshotTest, SettingsScreensInTwoLocales) {
    installDemoUser();
    ServerSettings::Instance().setVersion(QStringLiteral("5.2.1.0"));
    ServerSettings::Instance().setSiteID(QStringLiteral("HARBOURSIDE-01"));
    ServerSettings::Instance().setLicenceID(QStringLiteral("LIC-DEMO-0042"));
    // This is a reference to the current preferences, not a copy: what the loop assigns to p is
    // what the next screen opened finds.
    Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    p.Host = QStringLiteral("qsv.harbourside.example");
    p.IsSoftphoneEnabled = true;
    p.SoftphoneEndpoint = QStringLiteral("2190");
    p.SoftphoneFailoverDevice = QStringLiteral("(primary)");
    p.DiallingMode = DiallingModes::Linkaro;
    p.LinkaroDestinationType = QStringLiteral("2000");
    UserCredentials::Current().QsvUsername = QStringLiteral("demo");
    UserCredentials::Current().QsvPassword = QStringLiteral("demo");

    for (const char* locale : {"en_GB", "fr_CA"}) {
        // en_GB stands second as the fallback for fr_CA; in the en_GB pass it is simply listed
        // twice. File names end in the locale, as in settings_hub_fr_CA.png.
        platform::ResourceManager::Instance().setLocaleChain({QString::fromLatin1(locale), QStringLiteral("en_GB")});
        const QString suffix = QLatin1Char('_') + QString::fromLatin1(locale) + QStringLiteral(".png");
        // Set explicitly on each pass, because the first pass leaves the flag on and the second
        // would otherwise show the developer row in the plain hub picture.
        p.IsDevModeEnabled = false;
        ASSERT_TRUE(open<SettingsView>());
        save(QStringLiteral("settings_hub") + suffix);
        p.IsDevModeEnabled = true;
        ASSERT_TRUE(open<SettingsView>());
        save(QStringLiteral("settings_hub_developer") + suffix);
        ASSERT_TRUE(open<DeveloperSettingsView>());
        save(QStringLiteral("settings_developer") + suffix);
        ASSERT_TRUE(open<About>());
        save(QStringLiteral("settings_about") + suffix);

        auto* connection = open<ConnectionSettingsView>();
        ASSERT_TRUE(connection);
        // A scheme and a port around the host name make the entry one that Save marks as invalid,
        // which is the state this picture is for.
        connection->row(QStringLiteral("cfgHost"))->setValue(QStringLiteral("https://qsv.harbourside.example:8185"));
        connection->btnSave()->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
        advance(5100);  // the alert has gone; the mark stays
        save(QStringLiteral("settings_connection_invalid") + suffix);

        ASSERT_TRUE(open<SoftphoneSettingsView>());
        save(QStringLiteral("settings_softphone") + suffix);
        // fromValue() copies p, so this screen is given the preferences as they stand at this
        // point, not a link to them.
        ASSERT_TRUE(open<CallSettings>(QVariant::fromValue(p)));
        save(QStringLiteral("settings_call_mode") + suffix);
    }
}

} // namespace
