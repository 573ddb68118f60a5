/*
 * Checks which picture, mask and status lamp a ContactIcon draws for a contact and at a given
 * width. The icon and the contacts are made with the stage as parent, so they go when it does.
 * show() sets a contact and then settles, because drawing waits for a later turn and several
 * settings within one turn end in a single redraw. A contact with the same ID and status as the
 * present one draws nothing, so the tests vary one of the two or call invalidateIcon() first.
 */
#include "components/ContactIcon.h"
#include "components/Icons.h"
#include "dto/ContactSummary.h"
#include "enums/DirectoryItemTypes.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGraphic.h"
#include "platform/ui/Stage.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

class ContactIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage = std::make_unique<Stage>();
        stage->resize(400, 400);
        icon = new ContactIcon(stage.get());
        // No layout places the icon, so it keeps this size until a test resizes it. 100 wide falls
        // into size class 90.
        icon->setGeometry(0, 0, 100, 100);
        stage->show();
        settle();
    }
    void TearDown() override {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle() {
        Clock::settle();
        // Objects handed to deleteLater() wait for an event loop, which these tests do not run, so
        // their deletion is pushed through here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ContactSummary* contact(int type, int status, const QString& id = QStringLiteral("AB12"), bool picture = false) {
        auto* c = new ContactSummary(stage.get());
        c->setID(id);
        c->setType(type);
        c->setStatus(status);
        c->setHasProfileImage(picture);
        c->setName(QStringLiteral("Alex Example"));
        return c;
    }
    void show(ContactSummary* c) {
        icon->setContact(c);
        settle();
    }

    std::unique_ptr<Stage> stage;
    ContactIcon* icon = nullptr;
};

TEST_F(ContactIconTest, SizeClassesFollowTheWidth) {
    // The widths sit on both sides of each step: 179 is still 90 and 180 is the next class. Below
    // 90 the smallest class holds, and above 320 the largest.
    const QList<QPair<int, int>> cases{{89, 90}, {179, 90}, {180, 180}, {319, 180}, {320, 320}, {640, 320}};
    for (const auto& [width, size] : cases) EXPECT_EQ(ContactIcon::sizeClassForWidth(width), size) << width;
    icon->resize(200, 200);
    settle();
    EXPECT_EQ(icon->iconSize(), 180);
}

TEST_F(ContactIconTest, KindsWithoutServerPicturesShowAPictureOfTheSetAndNoLamp) {
    struct Case {
        int type;
        int status;
        QString picture;
    };
    const QList<Case> cases{
        {DirectoryItemTypes::Contact, 0, Icons::Contact_Unknown},
        {DirectoryItemTypes::Contact, 9, Icons::Contact_Unknown},
        {1, 0, Icons::Extension_Unknown},
        {1, 1, Icons::Extension_Free},
        {1, 2, Icons::Extension_Busy},
        {DirectoryItemTypes::Contact, 3, Icons::Extension_DND},
        {7, 4, Icons::Extension_Wrap},
        {DirectoryItemTypes::MobileDeviceContact, 1, Icons::Mobile_Grey},
    };
    for (const Case& c : cases) {
        // The ID is made from type and status, such as id-1-2, so no case equals the one before it
        // and each is really drawn.
        show(contact(c.type, c.status, QStringLiteral("id-%1-%2").arg(c.type).arg(c.status)));
        EXPECT_EQ(icon->imgIcon()->source(), c.picture) << c.type << "/" << c.status;
        EXPECT_EQ(icon->imgIcon()->status(), QStringLiteral("ready"));
        EXPECT_FALSE(icon->statusLamp()->isVisible());
        EXPECT_FALSE(icon->isMasked());
    }
}

TEST_F(ContactIconTest, AnAddressBookPictureIsClippedToTheCircle) {
    ContactSummary* c = contact(DirectoryItemTypes::MobileDeviceContact, 0);
    QImage own(50, 50, QImage::Format_ARGB32);
    own.fill(Qt::darkCyan);
    c->setMobileImage(own);
    show(c);
    // The picture is kept at its own 50 by 50, while the clip circle below spans the icon's full
    // 100 by 100.
    EXPECT_EQ(icon->imgIcon()->bitmapData(), own);
    EXPECT_TRUE(icon->isMasked());
    EXPECT_EQ(icon->imgIcon()->imageDisplay()->clipPath().boundingRect(), QRectF(0, 0, 100, 100));
}

TEST_F(ContactIconTest, UsersGetALampInTheirStatusColourPlacedBySizeClass) {
    const QList<QPair<int, QColor>> colours{{0, QColor(0xCCCDCE)}, {1, QColor(0x3FAC49)}, {2, QColor(0xED1C24)},
                                            {3, QColor(0x00A1E0)}, {4, QColor(0xF8CA00)}, {7, QColor(0xCCCDCE)}};
    // The contacts share one ID, so the changed status alone brings about each redraw. Status 7
    // gets the same colour as 0.
    for (const auto& [status, colour] : colours) {
        show(contact(DirectoryItemTypes::User, status));
        EXPECT_TRUE(icon->statusLamp()->isVisible());
        EXPECT_EQ(icon->statusLamp()->fillColor(), colour) << status;
    }
    // 100 wide is class 90: radius 15 centred at (76, 76).
    EXPECT_EQ(icon->statusLamp()->geometry(), QRect(61, 61, 30, 30));
    EXPECT_TRUE(icon->imgIcon()->bitmapData().isNull()) << "no picture without HasProfileImage";
    EXPECT_TRUE(icon->isMasked());

    icon->resize(180, 180);
    settle();
    // Class 180 has radius 22 centred at (159, 159): the square starts at 137 and is 44 wide.
    // Class 320 below has radius 40 centred at (281, 281), so it starts at 241 and is 80 wide.
    EXPECT_EQ(icon->statusLamp()->geometry(), QRect(159 - 22, 159 - 22, 44, 44));
    icon->resize(320, 320);
    settle();
    EXPECT_EQ(icon->statusLamp()->geometry(), QRect(281 - 40, 281 - 40, 80, 80));

    icon->setShowStatusIcon(false);
    settle();
    EXPECT_FALSE(icon->statusLamp()->isVisible());
}

TEST_F(ContactIconTest, AnEqualContactDrawsNothingAndSeveralSettingsDrawOnlyTheLast) {
    show(contact(DirectoryItemTypes::User, 1, QStringLiteral("U1")));
    const int drawn = icon->redraws();
    ContactSummary* same = contact(DirectoryItemTypes::User, 1, QStringLiteral("U1"), true);
    show(same);
    EXPECT_EQ(icon->redraws(), drawn) << "same ID and Status: nothing new, even with a picture now";
    // The icon goes on holding the first contact object and does not swap it for the equal one.
    EXPECT_NE(icon->Contact(), same);

    // Three settings without a turn in between. The count may rise by one only, and the picture
    // must be that of the last contact, type 1 with status 4.
    icon->setContact(contact(DirectoryItemTypes::User, 2, QStringLiteral("U2")));
    icon->setContact(contact(DirectoryItemTypes::User, 3, QStringLiteral("U3")));
    icon->setContact(contact(1, 4, QStringLiteral("U4")));
    settle();
    EXPECT_EQ(icon->redraws(), drawn + 1);
    EXPECT_EQ(icon->imgIcon()->source(), Icons::Extension_Wrap);

    // A status change with the same ID redraws the lamp.
    show(contact(DirectoryItemTypes::User, 1, QStringLiteral("U5")));
    show(contact(DirectoryItemTypes::User, 2, QStringLiteral("U5")));
    EXPECT_EQ(icon->statusLamp()->fillColor(), QColor(0xED1C24));
}

TEST_F(ContactIconTest, InvalidatingClearsThePictureAtOnceAndRedrawsAnEqualContact) {
    ContactSummary* c = contact(1, 1);
    show(c);
    const int drawn = icon->redraws();
    icon->invalidateIcon();
    // Checked before any turn has passed, so the clearing cannot be left to the next redraw.
    EXPECT_EQ(icon->Contact(), nullptr);
    EXPECT_TRUE(icon->imgIcon()->bitmapData().isNull());
    // The very same contact is drawn again, because the icon no longer holds one to compare it
    // with.
    show(c);
    EXPECT_GT(icon->redraws(), drawn);
    EXPECT_EQ(icon->imgIcon()->source(), Icons::Extension_Free);
}

TEST_F(ContactIconTest, AServerPictureThatCannotLoadFallsBackToThePlaceholder) {
    // No server session or transport here: the picture cannot even be asked for.
    show(contact(DirectoryItemTypes::User, 1, QStringLiteral("NoServer"), true));
    // The placeholder comes in the size class of the icon, 90 for a width of 100. Mask and lamp
    // stay as for any user.
    EXPECT_EQ(icon->imgIcon()->source(), Icons::ProfilePlaceholder_90);
    EXPECT_TRUE(icon->isMasked());
    EXPECT_TRUE(icon->statusLamp()->isVisible());
}

TEST_F(ContactIconTest, ThePicturePathHoldsTheLowerCaseIdAndTheSizeClass) {
    // The size passed in is a size class, not the icon's width in pixels.
    EXPECT_EQ(ContactIcon::profileImagePath(QStringLiteral("AB-12"), 180),
              QStringLiteral("user/ab-12/profileimage?size=180&base64=true"));
}

} // namespace
