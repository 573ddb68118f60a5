/*
 * Draws the larger widgets with their skins and the application's style sheet on a bare stage and
 * saves a picture of each scene. A test puts its content on the stage, directly or through `page`,
 * shows it, lets it come to rest with `settle` and calls `save`; several also check sizes or
 * states that a picture alone would not prove. The stage owns the widgets and contacts, while the
 * collections are locals of the tests. A collection must therefore be detached from its widget
 * before the test returns, since the stage lives on until TearDown.
 */
#include "components/ContactIcon.h"
#include "components/Icons.h"
#include "components/Menu.h"
#include "components/PullDownList.h"
#include "dto/ContactSummary.h"
#include "enums/DirectoryItemTypes.h"
#include "platform/net/ContentLoaderInfo.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Range.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/Stage.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/StyleableTextField.h"
#include "platform/ui/TextArea.h"
#include "platform/ui/VerticalLayout.h"
#include "skins/ProfileImageSkin.h"
#include "skins/Skins.h"
#include "skins/TextAreaSkin.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// A contact row as the contact screens will build it: the icon and the name, elided.
class ContactRow : public ItemRenderer {
public:
    // The 90-pixel icon with 10 above and below makes the fixed height of 110. The name takes the
    // rest of the width: in a row 750 wide that is 750 - 24 - 90 - 20 - 24 = 592, and longer text
    // is elided.
    ContactRow() {
        setFixedHeight(110);
        auto* row = new HorizontalLayout(this);
        row->setPaddings(24, 10, 24, 10);
        row->setGap(20);
        row->setCrossAlign(BoxLayout::Align::Center);
        icon = new ContactIcon;
        icon->setFixedSize(90, 90);
        name = new Label;
        name->setStyle(QStringLiteral("fontSize"), 30);
        name->setPercentWidth(100);
        row->addWidget(icon);
        row->addWidget(name);
    }
    // Clearing the icon first makes the second call a change from null even when the row is handed
    // the contact it already had. A row whose data holds no contact ends with an empty icon and an
    // empty name.
    void dataChanged() override {
        auto* c = data().value<ContactSummary*>();
        icon->setContact(nullptr);
        icon->setContact(c);
        name->setText(c ? c->Name() : QString());
    }
    // Fills the whole row so that the stage's colour does not show through, then draws a one-pixel
    // divider along the bottom. The divider starts at 24, in line with the icon, and runs to the
    // right edge.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(24, height() - 1, width() - 24, 1), QColor(0xE0E2E4));
    }
    QSize measure() const override { return QSize(600, 110); }
    // Public so that a test can compare where the two parts ended up within the row.
    ContactIcon* icon;
    Label* name;
};

class WidgetScreenshotTest : public ::testing::Test {
protected:
    // Skins and styles are in place before the stage and its widgets are made, so each widget can
    // find its look when it is created.
    void SetUp() override {
        Skins::registerAll();
        StyleManager::instance().loadStyleSheetFile(QStringLiteral(":/assets/styles/Main.css"));
        stage = std::make_unique<Stage>();
        stage->setStyle(QStringLiteral("backgroundColor"), QColor(0xF3F5F8));
        stage->resize(750, 1000);
    }
    // Order matters: the stage goes first with all it owns, then objects waiting in deleteLater
    // are deleted by hand because no event loop runs between tests, and the styles go last, when
    // those widgets no longer need them.
    void TearDown() override {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StyleManager::instance().clear();
    }
    static void settle() {
        // One round can queue work for the next, for example a new size that calls for another
        // layout. Three rounds is a fixed number, not a test for quiet, so a longer chain of
        // updates would need more.
        for (int i = 0; i < 3; ++i) {
            Clock::settle();
            QCoreApplication::sendPostedEvents();
        }
    }
    static QString screensDir() {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screens");
        QDir().mkpath(dir);
        return QDir(dir).absolutePath();
    }
    // Settles by itself, so a caller needs its own `settle` only when it checks something before
    // the picture. On the 750 by 1000 stage, at one pixel per point, the sampling reads 108
    // columns and 143 rows, and at least four colours must turn up.
    void save(QWidget* widget, const QString& name) {
        settle();
        const QImage image = widget->grab().toImage();
        const QString path = screensDir() + u'/' + name;
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << name.toStdString();
    }
    // The contact is a child of the stage and is deleted with it, so tests never free one.
    // Counting up `_ids` gives each contact its own ID, "id-1", "id-2" and so on, even where names
    // are empty or alike.
    ContactSummary* person(const QString& name, int type, int status, bool picture = false) {
        auto* c = new ContactSummary(stage.get());
        c->setID(QStringLiteral("id-%1").arg(++_ids));
        c->setName(name);
        c->setType(type);
        c->setStatus(status);
        c->setHasProfileImage(picture);
        return c;
    }
    // A column on the stage with a caption above each group.
    UIComponent* page(VerticalLayout** column) {
        // Hands the layout back through `column`, which must not be null. With the side paddings
        // of 30, the 750-pixel stage leaves 690 for each widget, and Justify stretches them to it.
        auto* p = new UIComponent;
        *column = new VerticalLayout(p);
        (*column)->setPaddings(30, 30, 30, 30);
        (*column)->setGap(24);
        (*column)->setCrossAlign(BoxLayout::Align::Justify);
        stage->setContent(p);
        return p;
    }
    // The label has no parent yet; the caller must add it to a layout, which places it in the
    // stage's tree.
    static Label* caption(const QString& text) {
        auto* l = new Label(text);
        l->setStyle(QStringLiteral("fontSize"), 24);
        l->setStyle(QStringLiteral("color"), QColor(0x8A97AA));
        return l;
    }

    std::unique_ptr<Stage> stage;
    // Starts from 0 in each test, because googletest makes a new fixture object for each one.
    int _ids = 0;
};

TEST_F(WidgetScreenshotTest, APullDownListMidRefresh) {
    // Each entry is name, type and status, in the order `person` takes them. The status picks the
    // lamp: 0 unknown, 1 free, 2 busy, 3 do not disturb, 4 wrap-up.
    const QList<std::tuple<QString, int, int>> people{
        {QStringLiteral("Alex Example"), DirectoryItemTypes::User, 1},
        {QStringLiteral("Bernadette Montgomery-Fitzwilliam of the Extremely Long Surname Department"), DirectoryItemTypes::User, 2},
        {QStringLiteral("مريم الحسن"), DirectoryItemTypes::User, 3},
        {QStringLiteral("Chloé 🎉 Durand"), DirectoryItemTypes::User, 4},
        {QStringLiteral("Reception desk"), 1, 1},
        {QStringLiteral("Dana from the address book"), DirectoryItemTypes::MobileDeviceContact, 0},
        {QString(), DirectoryItemTypes::Contact, 0},
        {QStringLiteral("<b>Not bold</b> Ed"), DirectoryItemTypes::Contact, 2},
        {QStringLiteral("Fay Unknown"), DirectoryItemTypes::User, 0},
    };
    QVariantList rows;
    for (const auto& [name, type, status] : people) rows << QVariant::fromValue(person(name, type, status));
    ArrayCollection items(rows);
    auto* list = new PullDownList;
    list->setItemRenderer([] { return new ContactRow; });
    list->setDataProvider(&items);
    // The handler does nothing, so no one reports the refresh as finished and the list stays in
    // its updating state for the picture.
    list->addEventListener(PullDownList::DATA_REFRESH, [](Event&) {});
    stage->setContent(list);
    stage->show();
    settle();
    // Imitates a pull by hand: the content is moved 130 pixels below its resting place, and the
    // end of the touch then sets off the refresh.
    list->lbItems()->scroller()->scrollTo(-130);
    list->lbItems()->scroller()->dispatchEvent(Event(Scroller::TOUCH_INTERACTION_END));
    // Moves the program's clock on instead of waiting, so the picture catches the same moment of
    // the refresh on each run.
    Clock::advance(250);
    settle();
    ASSERT_TRUE(list->isUpdating());
    // Long, right-to-left, emoji, empty and markup-like names stay inside their rows, cut with an
    // ellipsis where they are too long, and are shown as the plain text they are.
    for (ItemRenderer* r : list->lbItems()->dataGroup()->renderersInView()) {
        // The cast holds because the factory given to the list makes nothing but ContactRow. Only
        // the rows in view are visited, so a name scrolled out of sight is not checked.
        auto* row = static_cast<ContactRow*>(r);
        const QRect name = row->name->geometry();
        EXPECT_LE(name.right(), row->width()) << row->name->text().toStdString();
        EXPECT_GE(name.left(), row->icon->geometry().right()) << "never over the icon";
        if (row->name->text().startsWith(u"Bernadette")) {
            EXPECT_TRUE(row->name->isTruncated());
        }
        if (row->name->text().startsWith(u"<b>")) {
            EXPECT_EQ(row->name->text(), QStringLiteral("<b>Not bold</b> Ed"));
        }
    }
    save(stage.get(), QStringLiteral("PullDownListRefreshing.png"));
    // `items` is destroyed when the test returns, before the stage and the list are, so the list
    // must let go of it here.
    list->setDataProvider(nullptr);
}

TEST_F(WidgetScreenshotTest, TheDropDownMenuOpen) {
    VerticalLayout* column = nullptr;
    page(&column);
    QVariantList dirs;
    const QList<QPair<QString, QString>> names{{QStringLiteral("Favourites"), Icons::Star_Outline_Grey_36},
                                               {QStringLiteral("Company directory"), Icons::Office_36},
                                               {QStringLiteral("Phone contacts"), Icons::Mobile_36},
                                               {QStringLiteral("Personal contacts"), Icons::Contact_Unknown}};
    // Each entry is a map: the menu takes its text from "Name" through the label field, and its
    // picture from "icon" through the icon function set below.
    for (const auto& [n, icon] : names) dirs << QVariantMap{{QStringLiteral("Name"), n}, {QStringLiteral("icon"), icon}};
    ArrayCollection items(dirs);
    auto* menu = new Menu;
    menu->setDataProvider(&items);
    menu->setLabelField(QStringLiteral("Name"));
    menu->setIconFunction([](const QVariant& item) { return item.toMap().value(QStringLiteral("icon")).toString(); });
    column->addWidget(menu);
    auto* filler = new Label(QStringLiteral("Contacts of the chosen directory show here."));
    filler->setStyle(QStringLiteral("fontSize"), 26);
    column->addWidget(filler);
    stage->show();
    settle();
    // Selecting first gives the closed menu "Company directory" to show, and the click then opens
    // it with that entry already chosen.
    menu->setSelectedIndex(1);
    menu->btnToggle()->click();
    settle();
    // Fatal, so a menu that stayed closed does not leave a picture named as if it were open.
    ASSERT_TRUE(menu->isOpen());
    save(stage.get(), QStringLiteral("DropDownMenuOpen.png"));
    menu->setDataProvider(nullptr);
}

TEST_F(WidgetScreenshotTest, ContactIconsOfEveryKindWithTheirLamps) {
    VerticalLayout* column = nullptr;
    page(&column);
    // Adds a caption and beneath it one line of icons, all of the same size, in the order of the
    // contacts given. The order matters, as the captions name the kinds and states from left to
    // right.
    auto grid = [&](const QString& title, const QList<ContactSummary*>& people, int size) {
        column->addWidget(caption(title));
        auto* row = new UIComponent;
        auto* layout = new HorizontalLayout(row);
        layout->setGap(20);
        for (ContactSummary* c : people) {
            auto* icon = new ContactIcon;
            icon->setFixedSize(size, size);
            icon->setContact(c);
            layout->addWidget(icon);
        }
        column->addWidget(row);
    };
    grid(QStringLiteral("Users: unknown, free, busy, do not disturb, wrap-up"),
         {person({}, DirectoryItemTypes::User, 0), person({}, DirectoryItemTypes::User, 1), person({}, DirectoryItemTypes::User, 2),
          person({}, DirectoryItemTypes::User, 3), person({}, DirectoryItemTypes::User, 4)},
         90);
    grid(QStringLiteral("Extensions, a directory contact, a phone contact"),
         {person({}, 1, 0), person({}, 1, 1), person({}, 1, 2), person({}, 1, 3), person({}, 1, 4),
          person({}, DirectoryItemTypes::Contact, 0), person({}, DirectoryItemTypes::MobileDeviceContact, 0)},
         80);
    // Made apart from the grid because its photo has to be set before the icon is given the
    // contact.
    ContactSummary* own = person({}, DirectoryItemTypes::MobileDeviceContact, 0);
    QImage photo(120, 120, QImage::Format_RGB32);
    {
        // The block ends the painter before the photo is handed to the contact, so the image is no
        // longer being painted on when it is used.
        QPainter p(&photo);
        QLinearGradient g(0, 0, 120, 120);
        g.setColorAt(0, QColor(0xF8CA00));
        g.setColorAt(1, QColor(0xED1C24));
        p.fillRect(photo.rect(), g);
    }
    own->setMobileImage(photo);
    grid(QStringLiteral("180 wide: a business unit, a phone contact photo"),
         {person({}, DirectoryItemTypes::BusinessUnit, 1), own}, 180);
    stage->show();
    save(stage.get(), QStringLiteral("ContactIcons.png"));
}

TEST_F(WidgetScreenshotTest, ButtonBarsAndButtons) {
    VerticalLayout* column = nullptr;
    page(&column);
    column->addWidget(caption(QStringLiteral("Button bar (middle selected)")));
    // Both collections live on the stack and are detached at the end of the test, after the
    // picture is taken.
    ArrayCollection filters(QVariantList{QStringLiteral("All"), QStringLiteral("Missed"), QStringLiteral("Outgoing")});
    auto* bar = new ButtonBar;
    bar->setStyleName(QStringLiteral("filterBar"));
    bar->setDataProvider(&filters);
    bar->setSelectedIndex(1);
    bar->setFixedHeight(64);
    column->addWidget(bar);
    ArrayCollection routing(QVariantList{QStringLiteral("Direct"), QStringLiteral("Hunt group")});
    auto* two = new ButtonBar;
    two->setStyleName(QStringLiteral("filterBar"));
    two->setDataProvider(&routing);
    two->setSelectedIndex(0);
    two->setFixedHeight(64);
    column->addWidget(two);

    column->addWidget(caption(QStringLiteral("Icon buttons: beside, in a circle, with touch margin")));
    auto* icons = new UIComponent;
    auto* row = new HorizontalLayout(icons);
    row->setGap(30);
    row->setCrossAlign(BoxLayout::Align::Center);
    // Returns the button so that a caller can change it further, as the dialpad button is disabled
    // right after it is added.
    auto add = [&](const QString& style, const QString& label, const QString& icon) {
        auto* b = new Button(label);
        b->setStyleName(style);
        b->setIconSource(icon);
        row->addWidget(b);
        return b;
    };
    add(QStringLiteral("horizontalIconButton"), QStringLiteral("Call"), Icons::Dial_48);
    add(QStringLiteral("circularIconButton"), QStringLiteral("Mute"), Icons::Mute_64);
    add(QStringLiteral("circularIconButton"), QStringLiteral("Speaker"), Icons::Speaker_64_Blue);
    add(QStringLiteral("iconButton"), QString(), Icons::Dialpad_48)->setEnabled(false);
    column->addWidget(icons);

    column->addWidget(caption(QStringLiteral("Settings-row button, flat buttons, keypad keys")));
    auto* item = new Button(QStringLiteral("Outside numbers"));
    item->setStyleName(QStringLiteral("itemButton"));
    column->addWidget(item);
    auto* flats = new UIComponent;
    auto* frow = new HorizontalLayout(flats);
    frow->setGap(20);
    for (const QString& label : {QStringLiteral("Save"), QStringLiteral("Cancel")}) {
        auto* b = new Button(label);
        b->setStyleName(QStringLiteral("flatButton"));
        b->setStyle(QStringLiteral("cornerRadius"), 10);
        frow->addWidget(b);
    }
    // Sits beside the enabled flat buttons with the same style name, so the picture shows both
    // states together.
    auto* disabled = new Button(QStringLiteral("Disabled"));
    disabled->setStyleName(QStringLiteral("flatButton"));
    disabled->setEnabled(false);
    frow->addWidget(disabled);
    column->addWidget(flats);
    auto* keys = new UIComponent;
    auto* krow = new HorizontalLayout(keys);
    krow->setGap(12);
    // Each pair is the digit, used as the button's text, and its letters, passed on as the tool
    // tip. Four keys of 150 with three gaps of 12 take 636 pixels, which fits the 690 of the
    // column.
    for (const auto& [digit, letters] : {std::pair{"1", ""}, std::pair{"2", "abc"}, std::pair{"3", "def"}, std::pair{"0", "+"}}) {
        auto* key = new Button(QString::fromLatin1(digit));
        key->setStyleName(QStringLiteral("keypadKey"));
        key->setToolTip(QString::fromLatin1(letters));
        key->setFixedSize(150, 120);
        krow->addWidget(key);
    }
    column->addWidget(keys);
    stage->show();
    save(stage.get(), QStringLiteral("ButtonBars.png"));
    bar->setDataProvider(nullptr);
    two->setDataProvider(nullptr);
}

TEST_F(WidgetScreenshotTest, ProfileImagesLoadingAndLoadedAndRings) {
    VerticalLayout* column = nullptr;
    page(&column);
    // Holds the load started last. Each new source replaces it, so a test must finish a load
    // before it creates the next image, or the bytes would reach the wrong one.
    std::shared_ptr<net::ContentLoaderInfo> pending;
    auto images = new UIComponent;
    auto* row = new HorizontalLayout(images);
    row->setGap(30);
    // The loader is set before the source because setting the source starts the load, and
    // `pending` is used straight after this returns. With an empty source nothing is loaded and
    // `pending` stays as it was.
    auto image = [&](const QString& source, int size) {
        auto* i = new Image;
        i->setStyleName(QStringLiteral("profileImage"));
        i->setContentLoader([&pending](const QString&) {
            pending = std::make_shared<net::ContentLoaderInfo>();
            return net::ContentRequest{pending, true, false};
        });
        i->setFixedSize(size, size);
        if (!source.isEmpty()) i->setSource(source);
        row->addWidget(i);
        return i;
    };
    column->addWidget(caption(QStringLiteral("No picture, loading, loaded, failed")));
    image(QString(), 150);
    // This load never gets its bytes: the next image takes over `pending`, so this one is still
    // loading when the picture is taken.
    image(QStringLiteral("user/a/profileimage"), 150);
    Image* loaded = image(QStringLiteral("user/b/profileimage"), 150);
    {
        // Makes a real PNG in memory, so the loaded case needs no file or network. The painter is
        // ended before the image is encoded.
        QImage photo(180, 180, QImage::Format_RGB32);
        QPainter p(&photo);
        QRadialGradient g(90, 70, 110);
        g.setColorAt(0, QColor(0x7FC7EA));
        g.setColorAt(1, QColor(0x173158));
        p.fillRect(photo.rect(), g);
        p.end();
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        photo.save(&b, "PNG");
        pending->loadBytes(png);
    }
    Image* failed = image(QStringLiteral("user/c/profileimage"), 150);
    // These bytes are not an image, so decoding fails and the status becomes "invalid" instead of
    // "ready".
    pending->loadBytes(QByteArray("no picture"));
    column->addWidget(images);
    EXPECT_EQ(loaded->status(), QStringLiteral("ready"));
    EXPECT_EQ(failed->status(), QStringLiteral("invalid"));

    column->addWidget(caption(QStringLiteral("Ring: 0, a quarter, a half, full, no range")));
    auto* rings = new UIComponent;
    auto* rrow = new HorizontalLayout(rings);
    rrow->setGap(30);
    // The filled part is (value - minimum) / (maximum - minimum): 25 in 0 to 100 is a quarter, and
    // 0 in -50 to 50 is 50 / 100, a half. The last entry has equal limits, where that division
    // would be by zero.
    for (const auto& [value, min, max] : {std::tuple{0.0, 0.0, 100.0}, std::tuple{25.0, 0.0, 100.0},
                                          std::tuple{0.0, -50.0, 50.0}, std::tuple{100.0, 0.0, 100.0},
                                          std::tuple{5.0, 5.0, 5.0}}) {
        auto* r = new Range;
        // The limits come before the value, so the value 0 meets its range of -50 to 50 and not
        // the one a new Range starts with.
        r->setMinimum(min);
        r->setMaximum(max);
        r->setValue(value);
        r->setFixedSize(90, 90);
        rrow->addWidget(r);
    }
    column->addWidget(rings);
    stage->show();
    save(stage.get(), QStringLiteral("ProfileImages.png"));
}

TEST_F(WidgetScreenshotTest, TheTextAreaWithSeveralLines) {
    VerticalLayout* column = nullptr;
    page(&column);
    // Sets up style, skin, prompt and text in one place, so the two boxes differ only in their
    // text: the empty one shows its prompt, the other its lines.
    auto area = [&](const QString& text, const QString& prompt) {
        auto* t = new TextArea;
        t->setStyle(QStringLiteral("fontSize"), 28);
        for (const char* p : {"paddingLeft", "paddingRight", "paddingTop", "paddingBottom"})
            t->setStyle(QString::fromLatin1(p), 16);
        t->setSkin(new TextAreaSkin);
        t->setPrompt(prompt);
        t->setText(text);
        column->addWidget(t);
        return t;
    };
    column->addWidget(caption(QStringLiteral("Empty, with its prompt")));
    area(QString(), QStringLiteral("Type a message"));
    column->addWidget(caption(QStringLiteral("Several lines: the box grows with its text")));
    // Three line breaks make four paragraphs, and a paragraph too wide for the box wraps onto a
    // further line. Right-to-left letters, an emoji and markup are mixed in to show that they
    // appear as typed.
    TextArea* many = area(QStringLiteral("Hi Sam, are we still on for the call at three?\nI have the figures ready, "
                                         "and the slides are in the shared folder.\nשלום — and 👍 from the team.\n"
                                         "<i>This stays plain text.</i>"),
                          QStringLiteral("Type a message"));
    stage->show();
    // The box gets its final height only once layout has run, so it has to settle here; the one
    // inside `save` would come too late for the check. The height must exceed 4 * 30 = 120.
    settle();
    EXPECT_GT(many->height(), 4 * 30) << "as tall as its five lines";
    save(stage.get(), QStringLiteral("TextArea.png"));
}

} // namespace
