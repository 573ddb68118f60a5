// Pictures of the presence-profile editor and its option screens, in British English and in
// Mexican Spanish, for a person to look at: written to build/screens.
#include "PresenceFixture.h"

#include "components/UnsavedDataPopup.h"
#include "platform/ui/ButtonBar.h"
#include "views/presence/ChatOptionsView.h"
#include "views/presence/DndOptionsView.h"
#include "views/presence/RoutingOptionsView.h"
#include "views/presence/UcdOptionsView.h"

#include <QDir>
#include <QImage>

namespace {

QString screensDir() {
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

class PresenceScreenshotTest : public PresenceFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        PresenceFixture::SetUp();
        platform::ResourceManager::Instance().setLocaleChain({QString::fromLatin1(GetParam()), QStringLiteral("en_GB")});
        // The texts are read as the screens are made: start again from the homepage in this language.
        main->showHomepageTab();
        settle();
    }
    void save(const char* name) {
        settle();
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString path = screensDir() + QStringLiteral("/presence_%1_%2.png").arg(QLatin1String(name), QLatin1String(GetParam()));
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
    }
};

TEST_P(PresenceScreenshotTest, TheEditorAndItsOptionScreens) {
    EditProfile* view = openEditor();
    ASSERT_NE(view, nullptr);
    save("editor_new");
    main->PopViewFromActiveTab();
    settle();

    view = openLoaded(QString::fromLatin1(OUT_OF_OFFICE));
    ASSERT_NE(view, nullptr);
    save("editor_existing");

    tap(view->cfgDnd());
    ASSERT_TRUE(activeIs<DndOptionsView>());
    save("dnd");
    main->PopViewFromActiveTab();
    settle();

    tap(editor()->cfgUcd());
    ASSERT_TRUE(activeIs<UcdOptionsView>());
    save("ucd");
    main->PopViewFromActiveTab();
    settle();

    tap(editor()->cfgChat());
    ASSERT_TRUE(activeIs<ChatOptionsView>());
    save("chat");
    main->PopViewFromActiveTab();
    settle();

    // The profile forwards to another number and asks for it each time: the routing screen opens
    // in that mode; the others are shown from there.
    tap(editor()->cfgRouting());
    auto* routing = qobject_cast<RoutingOptionsView*>(active());
    ASSERT_NE(routing, nullptr);
    save("routing_other");
    const struct {
        int mode;
        const char* name;
    } modes[] = {{RoutingOptionsView::Vux, "routing_devices"}, {RoutingOptionsView::Voicemail, "routing_voicemail"},
                 {RoutingOptionsView::Primary, "routing_primary"}};
    for (const auto& m : modes) {
        routing->bbForwardType()->tapButton(m.mode);
        save(m.name);
    }
    routing->bbForwardType()->tapButton(RoutingOptionsView::Other);
    type(routing->cfgCustomForward(), QStringLiteral("12"));
    tap(routing->btnBack());
    save("routing_invalid_number");
    type(routing->cfgCustomForward(), QStringLiteral("2101"));
    tap(routing->btnBack());

    type(editor()->cfgAdditionalInfo(), QStringLiteral("Back on Tuesday"));
    tap(editor()->btnBack());
    ASSERT_NE(support::openPopup<UnsavedDataPopup>(), nullptr);
    save("discard_prompt");
}

INSTANTIATE_TEST_SUITE_P(Locales, PresenceScreenshotTest, ::testing::Values("en_GB", "es_MX"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
