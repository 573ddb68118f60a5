/*
 * Walks Main through the agreement, loading, homepage and first-run connection screens and saves a
 * picture of the window at each stop. The stored preferences decide which screen a start reaches;
 * from there the tests move on by clicks, direct calls or advance, and then call save. Where a
 * test runs once per language, it takes the first Main down before building the next.
 */
#include "StartupFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/MouseEvent.h"
#include "views/BaseView.h"
#include "views/WarningsView.h"
#include "components/ConfigItem.h"
#include "views/settings/InitialConnectionSettingsView.h"

#include <QDir>
#include <QImage>

// Pictures of the start-up for a person to look at: written to build/screens.
namespace {

QString screensDir() {
    // mkpath creates missing parents and succeeds if the directory is already there, so it can run
    // for every picture.
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class StartupScreenshotTest : public StartupFixture {
protected:
    // startMain calls this between building Main and starting it, so the replacement is in place
    // for the whole start-up.
    void configure(Main& m) override {
        // A host test that never ends: the screens stay without a session.
        m.neighbours().startupHostTest = [](const QStringList&, int, int, std::function<void(const QString&)>) {};
    }
    void save(const QString& name) {
        settle();
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // A non-fatal check, so a picture of the wrong size is still written and can be looked at.
        EXPECT_EQ(shot.size(), QSize(750, 1334));
        const QString path = screensDir() + QLatin1Char('/') + name;
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
    }
};

TEST_F(StartupScreenshotTest, AgreementPagesInBritishEnglishAndCanadianFrench) {
    for (const QString& language : {QStringLiteral("en-GB"), QStringLiteral("fr-CA")}) {
        Main::setLanguageOverride(language);
        // Nothing here stores an acceptance, so both starts come up on the agreement.
        Preferences::resetForRestart();
        startMain();
        for (int page = 0; page < 3; ++page) {
            auto* view = activeAs<WarningsView>();
            ASSERT_NE(view, nullptr);
            // For fr-CA and page 0 the name starts with agreement_fr_CA_1_ and ends with the first
            // page name.
            save(QStringLiteral("agreement_%1_%2_%3.png")
                     .arg(QString(language).replace('-', '_'))
                     .arg(page + 1)
                     .arg(WarningsView::pageNames().at(page)));
            // The third page is the last to be pictured, so its button is left alone.
            if (page < 2) {
                view->btnSave()->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
                advance(1000);
            }
        }
        main.reset();
        settle();
    }
}

TEST_F(StartupScreenshotTest, LoadingPage) {
    storePreferences(true, QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    startMain();
    // No time has been advanced yet; in the next test, 1500 ms later, the homepage has taken over.
    ASSERT_EQ(selected(), Main::TAB_STARTUP);
    save(QStringLiteral("loading_page.png"));
}

TEST_F(StartupScreenshotTest, NotConnectedStripAndErrorStrip) {
    storePreferences(true, QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    startMain();
    // One, two and three digits, to show the badge at each width.
    main->tabHistory()->setBadge(3);
    main->tabChat()->setBadge(12);
    main->tabVoicemail()->setBadge(150);
    advance(1500);
    ASSERT_EQ(selected(), Main::TAB_HOMEPAGE);
    // The not-connected check waits ten seconds by default; 1500 plus 10000 ms is past that.
    advance(10000);
    auto* view = qobject_cast<BaseView*>(active());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->errorNotification()->isVisible());
    save(QStringLiteral("strip_not_connected.png"));

    WCF::RaiseError(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("SessionCreationError")));
    advance(1000);
    ASSERT_TRUE(view->errorNotification()->isVisible());
    save(QStringLiteral("strip_error.png"));
}

TEST_F(StartupScreenshotTest, FirstRunConnectionScreenFilledInAndWithItsMarks) {
    // Accepted but without a host, which brings the start to the connection screen.
    storePreferences(true);
    for (const QString& language : {QStringLiteral("en-GB"), QStringLiteral("fr-CA")}) {
        Main::setLanguageOverride(language);
        Preferences::resetForRestart();
        startMain();
        auto* view = activeAs<InitialConnectionSettingsView>();
        ASSERT_NE(view, nullptr);
        const QString suffix = language == QStringLiteral("en-GB") ? QString() : QStringLiteral("_fr_CA");
        view->cfgHost()->setValue(QStringLiteral("127.0.0.1"));
        view->cfgUsername()->setValue(QStringLiteral("demo"));
        view->cfgPassword()->setValue(QStringLiteral("demo"));
        save(QStringLiteral("first_run_connection%1.png").arg(suffix));
        // The marks of a save with nothing entered (nothing is sent).
        for (ConfigItem* row : {view->cfgHost(), view->cfgUsername(), view->cfgPassword()}) row->setValue(QString());
        view->Save();
        // Shows that the empty rows stopped the save before it asked for a session.
        EXPECT_FALSE(view->isAwaitingSession());
        save(QStringLiteral("first_run_connection_marks%1.png").arg(suffix));
        main.reset();
        settle();
        // WCF is process-wide and outlives main, so it needs its own reset before the next
        // language.
        WCF::resetInstance();
    }
}
