/*
 * Each case brings the shell into one state, such as an open popup or a half-finished slide, and
 * save() then settles the event loop, grabs the window and writes it as a PNG. No picture is
 * compared with a reference; the checks cover the image's presence, its size and its writing, and
 * that the slide is running. A picture of the same name from an earlier run is replaced.
 */
#include "ShellFixture.h"

#include "components/PromptReturnEvent.h"
#include "views/ChatConversationView.h"
#include "views/ConfirmationPopup.h"

#include <QDir>
#include <QImage>

// Pictures of the shell for a person to look at: written to build/screens.
namespace {

// The path starts from the executable's directory, so it does not depend on where the tests are
// started. mkpath also succeeds when the directory exists, so each save can call this.
QString screensDir() {
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

class ShellScreenshotTest : public ShellFixture {
protected:
    // The base set-up must come first because it creates main. The badges have one, two and three
    // digits, so each picture shows the bar with all three widths.
    void SetUp() override {
        ShellFixture::SetUp();
        main->tabHistory()->setBadge(3);
        main->tabChat()->setBadge(12);
        main->tabVoicemail()->setBadge(150);
        settle();
    }
    // Saves the window; checks that something was drawn.
    void save(const QString& name) {
        // Popups and layout deferred to the next turn must have run, or the grab would miss them.
        settle();
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // The grab is in device pixels, which equal widget pixels at scale 1. EXPECT lets a
        // picture of the wrong size still be written for inspection.
        EXPECT_EQ(shot.size(), QSize(750, 1334));
        const QString path = screensDir() + QLatin1Char('/') + name;
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
    }
};

TEST_F(ShellScreenshotTest, TabBarWithBadges) { save(QStringLiteral("tabbar_badges.png")); }

TEST_F(ShellScreenshotTest, Alert) {
    main->Alert(QStringLiteral("Your presence has been changed to Out of office until 17:30."), 0, QStringLiteral("Presence"));
    save(QStringLiteral("alert.png"));
}

TEST_F(ShellScreenshotTest, Confirmation) {
    main->Confirm(QStringLiteral("Do you want to call your voicemail now?"), [](platform::Event&) {});
    save(QStringLiteral("confirmation.png"));
}

TEST_F(ShellScreenshotTest, ListPrompt) {
    main->Prompt(QVariantList{QStringLiteral("Ask me every time"), QStringLiteral("Desk phone"), QStringLiteral("Softphone"),
                              QStringLiteral("Linkaro - 07700 900123")},
                 [](PromptReturnEvent&) {}, QStringLiteral("Make calls from"), QStringLiteral("Call mode"));
    save(QStringLiteral("list_prompt.png"));
}

TEST_F(ShellScreenshotTest, TextPrompt) {
    main->Prompt(std::nullopt, [](PromptReturnEvent&) {}, QStringLiteral("Enter the number to forward your calls to."),
                 QStringLiteral("Forward calls"), QStringLiteral("phone"));
    save(QStringLiteral("text_prompt.png"));
}

// The copies are joined without a separator, so the sentence must end in a space. The 79
// characters used in TallTextPrompt, 30 times, make 2370.
QString tall(const char* sentence, int times) { return QString::fromLatin1(sentence).repeated(times); }

TEST_F(ShellScreenshotTest, TallUnsavedDataPopup) {
    main->DiscardPrompt(tall("You have changed your presence profile. Unsaved changes are lost when you leave this page. ", 30),
                        [](platform::Event&) {});
    save(QStringLiteral("unsaved_tall.png"));
}

TEST_F(ShellScreenshotTest, TallTextPrompt) {
    main->Prompt(std::nullopt, [](PromptReturnEvent&) {},
                 tall("Calls that you do not answer within the time set are forwarded to this number. ", 30),
                 QStringLiteral("Forward calls"), QStringLiteral("phone"));
    save(QStringLiteral("text_prompt_tall.png"));
}

TEST_F(ShellScreenshotTest, TallListPrompt) {
    main->Prompt(QVariantList{QStringLiteral("Ask me every time"), QStringLiteral("Desk phone"), QStringLiteral("Softphone"),
                              QStringLiteral("Linkaro - 07700 900123")},
                 [](PromptReturnEvent&) {}, tall("Choose how the calls you place from this phone are made. ", 30),
                 QStringLiteral("Call mode"));
    save(QStringLiteral("list_prompt_tall.png"));
}

TEST_F(ShellScreenshotTest, SlideHalfway) {
    main->LoadView(platform::ViewClass::of<ChatConversationView>(), QStringLiteral("c1"), 1);
    settle();
    ASSERT_TRUE(main->tabHomepage()->isTransitioning());
    // Settling has started the slide without using up its time. The clock is virtual, so after
    // this half the slide stands still while the window is grabbed.
    platform::Clock::advance(platform::ViewTransition::kDefaultDuration / 2);
    ASSERT_TRUE(main->tabHomepage()->isTransitioning()) << "stopped halfway";
    save(QStringLiteral("slide_halfway.png"));
}

TEST_F(ShellScreenshotTest, TwoPopupsOpen) {
    main->Alert(QStringLiteral("Your presence has been changed to Out of office until 17:30. Calls go to your voicemail "
                               "while you are away, and chat shows you as away."),
                0, QStringLiteral("Presence"));
    // The alert is left unanswered, so this popup opens while the first is still there.
    main->Confirm(QStringLiteral("Do you want to call your voicemail now?"), [](platform::Event&) {});
    save(QStringLiteral("two_popups.png"));
}

} // namespace
