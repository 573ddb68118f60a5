/*
 * Builds three scenes from the application's components on the stage of the shared fixture and
 * writes each one as a PNG. A test fills `shell.screen` through the helpers: `column` installs the
 * layout, `row` appends one settings row, and `settingsRows` makes a whole page of them. It then
 * hands the entire stage to `save`, which lets pending work run, grabs the picture, stores it and
 * checks that it is not blank. The style sheet has to be loaded before the fixture builds the
 * stage, and is dropped after the stage has gone.
 */
#include "ComponentTestSupport.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "components/EditableListItemRenderer.h"
#include "components/Icons.h"
#include "components/ListItemRenderer.h"
#include "components/UnsavedDataPopup.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/VerticalLayout.h"

#include <QDir>
#include <QImage>

using namespace components_test;

namespace {

// Renders the widgets as a person sees them, to build/screens, for a look by eye.
class ScreenshotTest : public StageFixture {
protected:
    // The application's own style sheet, so the pictures show what the user sees.
    void SetUp() override {
        // Loaded first, so the widgets made by the fixture's own SetUp already find their styles.
        // A failed load is fatal here, and googletest then skips the test body.
        ASSERT_TRUE(platform::StyleManager::instance().loadStyleSheetFile(QStringLiteral(":/assets/styles/Main.css")));
        StageFixture::SetUp();
    }
    void TearDown() override {
        StageFixture::TearDown();
        // The style manager is one instance for the whole process, so rules left in it would also
        // style the tests that run afterwards. It is cleared last, the reverse of SetUp.
        platform::StyleManager::instance().clear();
    }
    static QString screensDir() {
        // The folder is a sibling of the one holding the test executable, so the result does not
        // depend on the working directory. mkpath also succeeds when the folder is already there.
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screens");
        QDir().mkpath(dir);
        return QDir(dir).absolutePath();
    }
    void save(QWidget* widget, const QString& name) {
        // One turn lets queued layout and popup work finish before the grab. grab paints the
        // widget and its children into a pixmap, so what is on the desktop plays no part.
        nextTurn();
        const QImage image = widget->grab().toImage();
        const QString path = screensDir() + u'/' + name;
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        // Something was drawn: more than one colour.
        QSet<QRgb> colours;
        // Samples each seventh pixel both ways, which is enough to tell a drawn screen from a
        // blank one without reading the full image. The check needs at least four different
        // colours among the samples.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << name.toStdString();
    }
    // Returned as the base type, which is what `row` takes, so a test can go on adding rows or
    // other widgets to the same column.
    platform::BoxLayout* column(platform::View* screen) {
        auto* layout = new platform::VerticalLayout;
        layout->setCrossAlign(platform::BoxLayout::Align::Justify);
        screen->setLayout(layout);
        return layout;
    }
    // Returns the new item so that the caller can set what only some rows need, such as a value
    // style or the checked state. Without a value the row gets an invalid QVariant, as the toggles
    // do.
    ConfigItem* row(platform::BoxLayout* column, int mode, const QString& label, const QVariant& value = {},
                    bool readOnly = false) {
        auto* item = new ConfigItem;
        item->setMode(mode);
        item->setIsReadOnly(readOnly);
        item->setLabel(label);
        item->setValue(value);
        column->addWidget(item);
        return item;
    }
    // Covers the label, toggle, text box, password and button modes, with labels both editable and
    // read-only and toggles both on and off. It also sets the screen's title, so a test wanting
    // another title must set it afterwards.
    void settingsRows(platform::View* screen) {
        screen->setTitle(QStringLiteral("Connection"));
        platform::BoxLayout* rows = column(screen);
        row(rows, ConfigItemMode::Label, QStringLiteral("Make calls from"), QStringLiteral("Softphone - 2201"));
        ConfigItem* status = row(rows, ConfigItemMode::Label, QStringLiteral("Status"), QStringLiteral("Connected"), true);
        status->setValueStyle(QStringLiteral("success"));
        row(rows, ConfigItemMode::Label, QStringLiteral("Softphone"), QStringLiteral("Not registered"), true)
            ->setValueStyle(QStringLiteral("error"));
        row(rows, ConfigItemMode::Toggle, QStringLiteral("Use softphone"))->setIsChecked(true);
        row(rows, ConfigItemMode::Toggle, QStringLiteral("Vibrate"));
        row(rows, ConfigItemMode::TextBox, QStringLiteral("Server"), QStringLiteral("pbx.example.com"));
        row(rows, ConfigItemMode::TextBox, QStringLiteral("Outside number"), QStringLiteral("07700 900123"));
        row(rows, ConfigItemMode::Password, QStringLiteral("Password"), QStringLiteral("correct horse"));
        row(rows, ConfigItemMode::Button, QStringLiteral("Sign out"), QStringLiteral("jsmith"));
        rows->addItem(new QSpacerItem(0, 0));
    }
};

TEST_F(ScreenshotTest, UnsavedDataPopupOverAnEditScreen) {
    settingsRows(shell.screen);
    shell.screen->setTitle(QStringLiteral("Edit connection"));
    auto* popup = new UnsavedDataPopup;
    popup->show(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("DiscardChangesWarning")));
    nextTurn();
    // Fatal, so no picture is written under the popup's name when the popup did not open.
    ASSERT_TRUE(popup->isOpen());
    // The stage is grabbed, not the screen, because the popup and its mask belong to the stage.
    save(stage.get(), QStringLiteral("UnsavedDataPopup.png"));
}

TEST_F(ScreenshotTest, SettingsRowsInEveryMode) {
    settingsRows(shell.screen);
    save(stage.get(), QStringLiteral("SettingsRows.png"));
}

TEST_F(ScreenshotTest, ListRowsAndTheIconSet) {
    shell.screen->setTitle(QStringLiteral("Lists and icons"));
    platform::BoxLayout* layout = column(shell.screen);
    const QVariantList names = {QStringLiteral("Available"), QStringLiteral("In a meeting"), QStringLiteral("Out of office")};
    auto* items = new platform::ArrayCollection(names, shell.screen);
    // Both lists read the same collection and select index 1, "In a meeting", so the two pictures
    // differ only by renderer: the plain one first, then the editable one.
    for (int kind = 0; kind < 2; ++kind) {
        auto* list = new platform::List;
        if (kind == 0)
            list->setItemRenderer([] { return new ListItemRenderer; });
        else
            list->setItemRenderer([] { return new EditableListItemRenderer; });
        list->setDataProvider(items);
        list->setSelectedIndex(1);
        list->setFixedHeight(270);
        layout->addWidget(list);
    }
    const QStringList icons = {Icons::Contact_Unknown, Icons::Extension_Busy, Icons::Extension_DND, Icons::Extension_Free,
                               Icons::Extension_Unknown, Icons::Extension_Wrap, Icons::Mobile_Grey, Icons::ProfilePlaceholder_90,
                               Icons::Mobile_36, Icons::Mobile_90, Icons::Office_36, Icons::Star_Solid_18,
                               Icons::Star_Solid_Grey_36, Icons::Star_Outline_Grey_36, Icons::Star_Solid_48, Icons::Star_Outline_48,
                               Icons::MissedCall_32, Icons::Outbound_32, Icons::Inbound_32, Icons::Edit_48,
                               Icons::Dial_48, Icons::Speaker_64, Icons::Speaker_64_Blue, Icons::Mute_64,
                               Icons::Mute_64_Blue, Icons::Transfer_64, Icons::Transfer_64_Blue, Icons::Consult_64,
                               Icons::Handoff_64, Icons::Dial_64, Icons::Dial_64_Grey, Icons::Dialpad_36,
                               Icons::Dialpad_48, Icons::SoftphoneError_36, Icons::SoftphoneError_48, Icons::BraskLogo};
    // Null only until the first pass: i = 0 satisfies i % 9 == 0, so a line exists before the
    // first picture is added. The 36 icons start new lines at 0, 9, 18 and 27, giving four full
    // lines.
    platform::HorizontalLayout* line = nullptr;
    for (int i = 0; i < icons.size(); ++i) {
        if (i % 9 == 0) {
            auto* holder = new QWidget;
            line = new platform::HorizontalLayout(holder);
            line->setGap(10);
            line->setPaddings(10, 10, 10, 0);
            line->setCrossAlign(platform::BoxLayout::Align::Center);
            layout->addWidget(holder);
        }
        auto* picture = new platform::BitmapImage;
        picture->setSource(icons[i]);
        line->addWidget(picture);
    }
    layout->addItem(new QSpacerItem(0, 0));
    save(stage.get(), QStringLiteral("ListRowsAndIcons.png"));
}

} // namespace
