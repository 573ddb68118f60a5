/*
 * Checks how WcfImageCache loads pictures through WCF: requests for one source share a load, a
 * failed load leaves no entry behind, and emptying the cache does not stop a load under way. The
 * server sends pictures as base64 text, and the caller follows a load through the complete and
 * ioError signals of the content it was given. WcfImageCacheOrder needs neither server nor client,
 * since it adds its entries by hand to check which one is dropped at the limit.
 */
#include "WcfFixture.h"

#include "WcfImageCache.h"

#include <QTest>

using platform::net::ContentLoaderInfo;
using platform::net::ContentRequest;
using support::FakeQsvServer;
using support::FakeReply;

namespace {

// Pads n with zeros to twelve digits, so pictureOf(1) has an id ending in 000000000001. The whole
// string, query included, is the cache key, while replies are scripted under the path without the
// query.
QString pictureOf(int n, int size = 90) {
    return QStringLiteral("user/a1b2c3d4-0000-0000-0000-%1/profileimage?size=%2&base64=true")
        .arg(n, 12, 10, QLatin1Char('0'))
        .arg(size);
}

// What an image component does with a request: waits for its completion unless it has it.
struct ShownImage {
    ContentRequest request;
    bool completed = false;
    bool failed = false;
    // The slots capture this, so the object must stay where it was built and outlive the signals.
    // A request that is already complete gets no connections, as its flag is copied at once; a
    // null content leaves nothing to connect to.
    explicit ShownImage(const ContentRequest& r) : request(r) {
        completed = r.complete;
        if (r.content && !r.complete) {
            QObject::connect(r.content.get(), &ContentLoaderInfo::complete, r.content.get(), [this] { completed = true; });
            QObject::connect(r.content.get(), &ContentLoaderInfo::ioError, r.content.get(), [this] { failed = true; });
        }
    }
    // Completion alone does not prove a picture, so the content must exist and hold a non-null
    // image.
    bool hasPicture() const { return request.content && !request.content->content().isNull(); }
};

class WcfImageCacheTest : public WcfFixture {
protected:
    void SetUp() override {
        WcfFixture::SetUp();
        wcf().initialise();  // no session: pictures need none
    }
    // Compares the full target with its query, so another size of the same picture would count as
    // a different source.
    int requestsFor(const QString& source) const {
        int n = 0;
        for (const auto& r : primary.requests())
            if (r.target == source) ++n;
        return n;
    }
    // Separate from WcfImageCache::Instance(), so no entry passes from one test to the next.
    WcfImageCache cache;
};

TEST_F(WcfImageCacheTest, TwoImagesOfOneSourceShareOneLoad) {
    const QString source = pictureOf(1);
    // The delay of 200 ms keeps the first load running while the second image asks for the same
    // source.
    primary.enqueue(QStringLiteral("user/a1b2c3d4-0000-0000-0000-000000000001/profileimage"),
                    FakeReply::text(FakeQsvServer::profileImageBase64()).after(200));
    ShownImage first(cache.load(source));
    ShownImage second(cache.load(source));
    EXPECT_EQ(first.request.content, second.request.content);
    EXPECT_FALSE(second.request.complete);
    ASSERT_TRUE(waitUntil([&] { return first.completed && second.completed; }));
    EXPECT_TRUE(first.hasPicture());
    // The address asks for size 90 but the served picture measures 4 by 4, so this size can only
    // come from the decoded reply.
    EXPECT_EQ(first.request.content->content().size(), QSize(4, 4));
    EXPECT_EQ(requestsFor(source), 1);
    EXPECT_FALSE(primary.requests()[0].hasHeader(QStringLiteral("SessionID")));

    // A third image later gets the finished picture at once.
    ShownImage third(cache.load(source));
    EXPECT_TRUE(third.request.complete);
    EXPECT_TRUE(third.hasPicture());
    EXPECT_EQ(requestsFor(source), 1);
}

TEST_F(WcfImageCacheTest, AFailedSourceLoadsAgainOnItsNextRequest) {
    const QString source = pictureOf(2);
    const QString path = QStringLiteral("user/a1b2c3d4-0000-0000-0000-000000000002/profileimage");
    struct Case {
        const char* name;
        FakeReply reply;
    };
    // Four ways to fail: an error status, base64 that decodes to something other than an image,
    // text that yields no bytes, and a good picture sent with a status other than 200.
    const QList<Case> cases{{"fault", FakeReply::withStatus(404)},
                            {"not a picture", FakeReply::text(QByteArray("aGVsbG8="))},
                            {"no bytes", FakeReply::text(QByteArray("!!!"))},
                            {"success other than 200", FakeReply::text(FakeQsvServer::profileImageBase64(), 203)}};
    int expectedRequests = 0;
    // The source stays the same throughout. An entry left behind by one case would answer the next
    // load from the cache, and the request count would stop rising.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        primary.enqueue(path, c.reply);
        ShownImage image(cache.load(source));
        ++expectedRequests;
        ASSERT_TRUE(waitUntil([&] { return image.failed; }));
        EXPECT_FALSE(image.hasPicture());
        EXPECT_FALSE(cache.contains(source));
        EXPECT_EQ(requestsFor(source), expectedRequests);
    }
    // No failure is scripted any more, so the fifth request for this source gets the server's
    // usual picture.
    ShownImage again(cache.load(source));
    ASSERT_TRUE(waitUntil([&] { return again.completed; }));
    EXPECT_EQ(requestsFor(source), expectedRequests + 1);
}

TEST_F(WcfImageCacheTest, WithoutAClientNothingIsLoadedAndTheNextRequestTriesAgain) {
    // Undoes the initialise of SetUp.
    WCF::resetInstance();  // no client at all
    ContentRequest r = cache.load(pictureOf(3));
    EXPECT_EQ(r.content, nullptr);
    EXPECT_FALSE(r.complete);
    // The failed attempt stores nothing, which is why the same source can load once a client
    // exists.
    EXPECT_FALSE(cache.contains(pictureOf(3)));
    wcf().initialise();
    ShownImage image(cache.load(pictureOf(3)));
    ASSERT_TRUE(waitUntil([&] { return image.completed; }));
}

TEST_F(WcfImageCacheTest, EmptyingTheCacheWhileALoadRunsStillShowsThatPictureButLoadsAgainNextTime) {
    const QString source = pictureOf(4);
    primary.enqueue(QStringLiteral("user/a1b2c3d4-0000-0000-0000-000000000004/profileimage"),
                    FakeReply::text(FakeQsvServer::profileImageBase64()).after(200));
    ShownImage image(cache.load(source));
    // The reply is still held back at this point. The image keeps its own shared pointer to the
    // content, so the picture reaches it without a cache entry.
    cache.removeAllCacheEntries();
    ASSERT_TRUE(waitUntil([&] { return image.completed; }));
    EXPECT_TRUE(image.hasPicture());
    EXPECT_FALSE(cache.contains(source));  // no entry was made for it
    ShownImage next(cache.load(source));
    ASSERT_TRUE(waitUntil([&] { return next.completed; }));
    EXPECT_EQ(requestsFor(source), 2);
}

TEST(WcfImageCacheOrder, PastTheLimitTheEldestAdditionGoesEvenWhenReadLately) {
    WcfImageCache cache;
    EXPECT_EQ(cache.maxCacheEntries(), 200);
    EXPECT_TRUE(cache.enableCaching());
    EXPECT_FALSE(cache.enableQueueing());
    QList<std::shared_ptr<ContentLoaderInfo>> infos;
    // Fills the cache exactly to its limit, so nothing is dropped yet. The info for picture i sits
    // at infos[i - 1].
    for (int i = 1; i <= 200; ++i) {
        infos << std::make_shared<ContentLoaderInfo>();
        cache.addCacheEntry(pictureOf(i), infos.last());
    }
    EXPECT_EQ(cache.size(), 200);
    // A read does not move an entry.
    const ContentRequest hit = cache.load(pictureOf(1));
    EXPECT_EQ(hit.content, infos[0]);
    // An entry counts as complete by being in the cache, even though this info never loaded
    // anything.
    EXPECT_TRUE(hit.complete);
    cache.addCacheEntry(pictureOf(201), std::make_shared<ContentLoaderInfo>());
    EXPECT_EQ(cache.size(), 200);
    EXPECT_FALSE(cache.contains(pictureOf(1)));
    EXPECT_TRUE(cache.contains(pictureOf(2)));
    // Adding a source again puts it at the front: now 2 is the eldest.
    cache.addCacheEntry(pictureOf(3), infos[2]);
    cache.addCacheEntry(pictureOf(202), std::make_shared<ContentLoaderInfo>());
    EXPECT_FALSE(cache.contains(pictureOf(2)));
    EXPECT_TRUE(cache.contains(pictureOf(3)));
    cache.removeCacheEntry(pictureOf(3));
    EXPECT_FALSE(cache.contains(pictureOf(3)));
    EXPECT_EQ(cache.size(), 199);
    cache.removeAllCacheEntries();
    EXPECT_EQ(cache.size(), 0);
}

TEST_F(WcfImageCacheTest, TheSingleCacheIsEmptiedByInitialiseWhenMainsHookIsSet) {
    int emptied = 0;
    WCF::hooks().emptyImageCache = [&] { ++emptied; };
    // SetUp called initialise before the hook was set, so only the two calls in this test are
    // counted.
    wcf().initialise();
    prefsNow().Host = QString();
    wcf().initialise();  // also without a host
    EXPECT_EQ(emptied, 2);
    EXPECT_EQ(&WcfImageCache::Instance(), &WcfImageCache::Instance());
    EXPECT_EQ(WcfImageCache::Instance().maxCacheEntries(), 200);
}

} // namespace
