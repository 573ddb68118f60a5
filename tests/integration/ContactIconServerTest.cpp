/*
 * Runs ContactIcon against a loopback server to check that pictures are fetched once, shared
 * through WcfImageCache, replaced by a placeholder on failure and kept out of a row that has moved
 * on to someone else. A test sets the server's reply for a contact's path, hands the contact to
 * the icon and waits for the image's status or source to change. The cache is one instance for the
 * whole process, so it is emptied around each test; a leftover picture would spoil the request
 * counts.
 */
#include "WcfFixture.h"

#include "WcfImageCache.h"
#include "components/ContactIcon.h"
#include "components/Icons.h"
#include "dto/ContactSummary.h"
#include "enums/DirectoryItemTypes.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGraphic.h"
#include "platform/ui/Stage.h"

#include <QBuffer>
#include <QtEndian>

using support::FakeReply;

namespace {

QByteArray pngOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A few hundred bytes that claim a picture of 40000 x 40000 pixels.
QByteArray bombPng() {
    QByteArray png = pngOf(QSize(8, 8), Qt::red);
    // In a PNG the 8-byte signature and the header chunk's length and type fill the first 16
    // bytes, so the width lies at offset 16 and the height at 20, both big-endian.
    qToBigEndian(quint32(40000), png.data() + 16);
    qToBigEndian(quint32(40000), png.data() + 20);
    return png;
}

// Contact icons of list rows against a real server on loopback: their pictures come through the
// picture cache from the server.
class ContactIconServerTest : public WcfFixture {
protected:
    void SetUp() override {
        WcfFixture::SetUp();
        wcf().initialise();
        WcfImageCache::Instance().removeAllCacheEntries();
        stage = std::make_unique<platform::Stage>();
        stage->resize(300, 300);
        // The stage owns the icon as its parent, so the raw pointer is valid only until the stage
        // is reset.
        icon = new ContactIcon(stage.get());
        icon->setGeometry(0, 0, 90, 90);
        stage->show();
    }
    void TearDown() override {
        // The stage goes first and takes the icons and contacts with it, so no icon is left when
        // the cache is emptied and the server fixture is torn down.
        stage.reset();
        WcfImageCache::Instance().removeAllCacheEntries();
        WcfFixture::TearDown();
    }
    ContactSummary* user(const QString& id, int status = 1) {
        auto* c = new ContactSummary(stage.get());
        c->setID(id);
        c->setType(DirectoryItemTypes::User);
        c->setStatus(status);
        c->setHasProfileImage(true);
        return c;
    }
    // The server is asked with the id in lower case: "AB12" becomes "user/ab12/profileimage".
    // Replies and request counts must use this form to match.
    static QString pathOf(const QString& id) { return QStringLiteral("user/%1/profileimage").arg(id.toLower()); }
    bool settled() {
        const QString s = icon->imgIcon()->status();
        return s == u"ready" || s == u"invalid";
    }

    std::unique_ptr<platform::Stage> stage;
    ContactIcon* icon = nullptr;
};

TEST_F(ContactIconServerTest, AUsersPictureLoadsOnceAndIsSharedThroughTheCache) {
    // The body is base64 text, not raw PNG bytes, because the icon asks for base64=true, as
    // checked below.
    primary.setReply(pathOf("AB12"), FakeReply::text(pngOf(QSize(90, 90), Qt::darkGreen).toBase64()));
    icon->setContact(user("AB12"));
    ASSERT_TRUE(waitUntil([&] { return icon->imgIcon()->status() == u"ready"; }));
    EXPECT_EQ(icon->imgIcon()->bitmapData().size(), QSize(90, 90));
    EXPECT_TRUE(icon->isMasked());
    const auto requests = primary.requestsTo(pathOf("AB12"));
    // An assertion, as the lines below index the first request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("size")), QStringLiteral("90"));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("base64")), QStringLiteral("true"));

    // Another row with the same person, and a status change, take it from the cache.
    auto* second = new ContactIcon(stage.get());
    second->setGeometry(100, 0, 90, 90);
    second->show();
    second->setContact(user("AB12", 2));
    ASSERT_TRUE(waitUntil([&] { return second->imgIcon()->status() == u"ready"; }));
    // Still one request, although this is a different contact object with another status: the
    // picture is found by the person, not by the object.
    EXPECT_EQ(primary.requestsTo(pathOf("AB12")).size(), 1);
}

TEST_F(ContactIconServerTest, APictureThatFailsFallsBackToThePlaceholderAndIsAskedForAgainLater) {
    // The failure is queued for one request, so the second attempt below can succeed.
    primary.enqueue(pathOf("FAIL1"), FakeReply::withStatus(404));
    icon->setContact(user("FAIL1"));
    ASSERT_TRUE(waitUntil([&] { return icon->imgIcon()->source() == Icons::ProfilePlaceholder_90; }));
    EXPECT_TRUE(icon->statusLamp()->isVisible());
    // Makes the icon load afresh for the same person; the count of two at the end shows that the
    // failure was not remembered as an answer.
    icon->invalidateIcon();
    icon->setContact(user("FAIL1"));
    // The status alone would not do, since the placeholder is an image too; the source must also
    // have changed.
    ASSERT_TRUE(waitUntil([&] { return icon->imgIcon()->status() == u"ready" && icon->imgIcon()->source() != Icons::ProfilePlaceholder_90; }));
    EXPECT_EQ(primary.requestsTo(pathOf("FAIL1")).size(), 2);
}

TEST_F(ContactIconServerTest, HostilePictureBytesLeaveThePlaceholder) {
    const QByteArray png = pngOf(QSize(64, 64), Qt::blue);
    struct Case {
        const char* name;
        QByteArray body;
    };
    const QList<Case> cases{
        {"undecodable", QByteArray("bm90IGEgcGljdHVyZQ==")},
        {"truncated", png.left(png.size() / 2).toBase64()},
        {"decompression bomb", bombPng().toBase64()},
        {"wrong format", QByteArray("<html>no</html>").toBase64()},
        {"not base64", QByteArray("%%%%")},
        {"empty", QByteArray()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ids BAD0 to BAD5 give each case its own server path and cache key, so no case can be
        // answered by an earlier one.
        const QString id = QStringLiteral("BAD%1").arg(n++);
        primary.setReply(pathOf(id), FakeReply::text(c.body));
        icon->invalidateIcon();
        icon->setContact(user(id));
        ASSERT_TRUE(waitUntil([&] { return icon->imgIcon()->source() == Icons::ProfilePlaceholder_90; }));
        // A body that gives no picture must not stay in the cache, where other rows would find it.
        EXPECT_FALSE(WcfImageCache::Instance().contains(ContactIcon::profileImagePath(id, 90)));
    }
}

TEST_F(ContactIconServerTest, ALatePictureForARecycledRowIsDropped) {
    // The two pictures differ in size and colour, 40 red against 50 green, so the checks can tell
    // which one the icon holds.
    primary.setReply(pathOf("SLOW"), FakeReply::text(pngOf(QSize(40, 40), Qt::red).toBase64()).after(400));
    primary.setReply(pathOf("FAST"), FakeReply::text(pngOf(QSize(50, 50), Qt::green).toBase64()));
    icon->setContact(user("SLOW"));
    // The request must have reached the server before the row changes hands; otherwise there might
    // be no late reply to test.
    ASSERT_TRUE(waitUntil([&] { return primary.requestsTo(pathOf("SLOW")).size() == 1; }));
    // The row is recycled for another person before the first picture arrives.
    icon->setContact(nullptr);
    icon->setContact(user("FAST"));
    ASSERT_TRUE(waitUntil([&] { return icon->imgIcon()->status() == u"ready"; }));
    EXPECT_EQ(icon->imgIcon()->bitmapData().size(), QSize(50, 50));
    // The slow one arrives and lands in the cache, not in this icon.
    ASSERT_TRUE(waitUntil([&] {
        // The icon gives no sign of a dropped picture, so the wait watches the cache entry
        // instead. It may not exist yet, hence the null check.
        const WcfCacheEntry* e = WcfImageCache::Instance().entry(ContactIcon::profileImagePath("SLOW", 90));
        return e && e->complete;
    }));
    EXPECT_EQ(icon->imgIcon()->bitmapData().size(), QSize(50, 50));
    EXPECT_EQ(icon->imgIcon()->bitmapData().pixelColor(10, 10), QColor(Qt::green));
}

} // namespace
