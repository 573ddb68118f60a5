/*
 * Brings the homepage and the profile chooser into one state per test and writes a picture of each
 * for a person to compare. The state is made by queueing server replies or tapping widgets, then
 * waiting for the visible result, and save() comes last. Only the window's size is checked by the
 * code; how the picture looks is not.
 */
#include "HomeFixture.h"

#include "platform/ui/DataGroup.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/SkinnableContainer.h"
#include "views/ConfirmationPopup.h"
#include "views/PromptPopup.h"
#include "views/presence/ChooseProfile.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>

// Pictures of the homepage and the profile chooser for a person to look at: build/screens.
namespace {

QString screensDir() {
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

class HomeScreenshotTest : public HomeFixture {
protected:
    // A wrong size is reported but the picture is still written, so that it can be looked at. An
    // empty grab stops here, with nothing to save.
    void save(const QString& name) {
        // The pictures come over the network; wait for the photo before taking the picture.
        linger(400);
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), QSize(750, 1334));
        const QString path = screensDir() + QLatin1Char('/') + name;
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
    }
    // Waits until the chooser is the active view, then a little longer so that its transition and
    // rows are finished.
    void openChooser() {
        tap(home()->pnlPresenceSummary(), QPoint(20, 20));
        ASSERT_TRUE(waitFor([&] { return qobject_cast<ChooseProfile*>(active()); }));
        linger();
    }
    // Needs the chooser open. The profile is found by its Name property, and its row is tapped. It
    // suits only profiles that raise a prompt: a name that is not listed, or a profile applied
    // without a question, ends in a timeout below.
    void pick(const QString& name) {
        auto* chooser = qobject_cast<ChooseProfile*>(active());
        platform::ArrayCollection* rows = chooser->listProfiles()->dataProvider();
        for (int i = 0; i < rows->length(); ++i)
            if (rows->getItemAt(i).value<QObject*>()->property("Name").toString() == name)
                tap(chooser->listProfiles()->dataGroup()->rendererAt(i), QPoint(40, 45));
        ASSERT_TRUE(waitFor([&] { return popUp<PromptPopup>() != nullptr; }));
        linger();
    }
};

TEST_F(HomeScreenshotTest, Homepage) { save(QStringLiteral("homepage_en_GB.png")); }

TEST_F(HomeScreenshotTest, EditingTheMessage) {
    tap(home()->lblPresenceInfo());
    home()->txtPresenceInfo()->setText(QStringLiteral("In the Leeds office until Thursday"));
    save(QStringLiteral("homepage_editing.png"));
}

TEST_F(HomeScreenshotTest, NoFavourites) {
    // Queued before USER_CHANGED, which makes the homepage load its favourites again and so
    // receive this empty list in place of the company's own.
    primary.enqueue(favouritesPath(), support::FakeReply::json("[]"));
    main->dispatchEvent(platform::Event(Main::USER_CHANGED));
    ASSERT_TRUE(waitFor([&] { return home()->FavouritesItems()->length() == 0; }));
    save(QStringLiteral("homepage_no_favourites.png"));
}

TEST_F(HomeScreenshotTest, SyncWarning) {
    // The event below starts a new sync check, so the answer must be prepared first.
    primary.company().appliedPresence().answerOutOfSync(1);
    main->dispatchEvent(platform::Event(Main::USER_CHANGED));
    ASSERT_TRUE(waitFor([&] { return popUp<ConfirmationPopup>() != nullptr; }));
    save(QStringLiteral("homepage_sync_warning.png"));
}

TEST_F(HomeScreenshotTest, ProfileList) {
    openChooser();
    save(QStringLiteral("profile_list.png"));
}

TEST_F(HomeScreenshotTest, ForwardPrompt) {
    openChooser();
    pick(QStringLiteral("Out of office"));
    save(QStringLiteral("profile_forward_prompt.png"));
}

TEST_F(HomeScreenshotTest, DndPrompt) {
    openChooser();
    pick(QStringLiteral("In a meeting"));
    save(QStringLiteral("profile_dnd_prompt.png"));
}

// Overriding language() is enough, because the fixture reads it before building Main. The tests of
// the base class are not repeated for it; only those declared with this class run.
class HomeScreenshotFrenchTest : public HomeScreenshotTest {
protected:
    QString language() const override { return QStringLiteral("fr-CA"); }
};

TEST_F(HomeScreenshotFrenchTest, Homepage) { save(QStringLiteral("homepage_fr_CA.png")); }

} // namespace
