/*
 * Checks the free-standing helpers for dates, JSON, text, screen sizes and animations, mostly as
 * tables of input and expected result. Most calls depend on their arguments alone. The time
 * format, the platform checks and the toolkit animations also depend on process-wide state: the
 * locale chain, the platform profile and the clock. The first two are put back by small guard
 * objects, so that a test can't affect the ones after it.
 */
#include "util/Helpers.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ResourceManager.h"

#include <gtest/gtest.h>
#include <QJsonObject>
#include <QParallelAnimationGroup>
#include <QTimeZone>
#include <QVariantAnimation>

namespace {

// A gadget with one property, which is what the JSON helpers need to read and write it by name.
struct Msg {
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
public:
    QString ID;
};

// Makes one locale the whole chain for the length of a block. The destructor sets en_GB and not
// the chain found on entry, so a nested guard would not bring back the outer locale.
struct LocaleGuard {
    explicit LocaleGuard(const QString& first) {
        platform::ResourceManager::Instance().setLocaleChain({first});
    }
    ~LocaleGuard() { platform::ResourceManager::Instance().setLocaleChain({"en_GB"}); }
};

// Changes nothing on entry. It sets Android on the way out, whichever profile was active before.
struct ProfileGuard {
    ~ProfileGuard() { platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android); }
};

}  // namespace

TEST(Helpers, ParseJsonDateString) {
    // 1420070400000 milliseconds after the epoch is this instant. The offsets below don't move it,
    // since the count is already in UTC.
    const QDateTime newYear(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(Helpers::ParseJsonDateString("/Date(1420070400000+0100)/"), newYear);
    EXPECT_EQ(Helpers::ParseJsonDateString("/Date(1420070400000)/"), newYear);
    EXPECT_EQ(Helpers::ParseJsonDateString("/Date(1420070400000-0500)/"), newYear);
    // Zero counts as no date. The negative count fails because the text is cut at its sign, which
    // leaves no digits.
    for (const char* none : {"/Date(0)/", "/Date(-86400000)/", "/Date(abc)/", "/Date()/", "", "x"})
        EXPECT_FALSE(Helpers::ParseJsonDateString(none).isValid()) << none;
    EXPECT_FALSE(Helpers::ParseJsonDateString(QString()).isValid());
    // Only ASCII digits make the count: what a number reader would take besides is no date.
    for (const QString& none : {QString::fromUtf16(u"/Date(0x1\u0663)/"), QString::fromUtf16(u"/Date(\u0661\u0662)/"), QStringLiteral("/Date(0x10)/"),
                                QStringLiteral("/Date( 1420070400000)/"), QStringLiteral("/Date(1420070400000 )/"),
                                QStringLiteral("/Date(1e12)/"), QStringLiteral("/Date(1420070400000.5)/"),
                                QStringLiteral("/Date(Infinity)/"), QStringLiteral("/Date(99999999999999999)/"),
                                QStringLiteral("/Date(8640000000000001+0100)/"), QStringLiteral("/Date(+0100)/")})
        EXPECT_FALSE(Helpers::ParseJsonDateString(none).isValid()) << none.toStdString();
    EXPECT_EQ(Helpers::ParseJsonDateString("/Date(001420070400000)/"), newYear);
    // The text is cut at the first sign and what follows it is not read: a short or odd offset
    // still leaves the count, however many leading zeros it has.
    for (const char* offset : {"+01", "-", "+0100x", "+01a0", "-05:00", "+\u0661"})
        EXPECT_EQ(Helpers::ParseJsonDateString(QStringLiteral("/Date(1420070400000%1)/").arg(QString::fromUtf8(offset))), newYear) << offset;
    // The smallest counts above zero are real dates: this one is 7 ms after the epoch.
    EXPECT_EQ(Helpers::ParseJsonDateString("/Date(7-)/"), QDateTime::fromMSecsSinceEpoch(7, Qt::UTC));
    // With its zeros the count has more digits than a 64-bit integer can hold, so the zeros must
    // not count towards its length.
    EXPECT_EQ(Helpers::ParseJsonDateString("/Date(00000000000000000001420070400000+01)/"), newYear);
    // The largest count accepted, 100,000,000 days of 86,400,000 ms. One millisecond more is
    // refused above.
    EXPECT_EQ(Helpers::ParseJsonDateString("/Date(8640000000000000)/"), QDateTime::fromMSecsSinceEpoch(8640000000000000LL, Qt::UTC));
}

TEST(Helpers, DateToUtcTimeStringWhateverTheZone) {
    const QDateTime utc(QDate(2015, 1, 1), QTime(0, 0, 0, 7), Qt::UTC);
    EXPECT_EQ(Helpers::dateToUtcTimeString(utc), "2015-01-01T00:00:00.007Z");
    // At +13 hours the same instant reads 13:00, so the helper has to convert to UTC before it
    // formats.
    EXPECT_EQ(Helpers::dateToUtcTimeString(utc.toTimeZone(QTimeZone(13 * 3600))), "2015-01-01T00:00:00.007Z");
    EXPECT_EQ(Helpers::dateToUtcTimeString(utc.toLocalTime()), "2015-01-01T00:00:00.007Z");
    EXPECT_TRUE(Helpers::dateToUtcTimeString(QDateTime()).isNull());
}

TEST(Helpers, ArrayFromJsonAndSerialise) {
    EXPECT_FALSE(Helpers::ArrayFromJSON<Msg>(QString()).has_value());
    EXPECT_FALSE(Helpers::ArrayFromJSON<Msg>("").has_value());
    // An empty array gives no value, just like text that holds no array. Only malformed JSON
    // throws.
    EXPECT_FALSE(Helpers::ArrayFromJSON<Msg>("[]").has_value());
    EXPECT_FALSE(Helpers::ArrayFromJSON<Msg>("{}").has_value());
    EXPECT_FALSE(Helpers::ArrayFromJSON<Msg>("7").has_value());
    const auto one = Helpers::ArrayFromJSON<Msg>(R"([{"ID":"m1"}])");
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->size(), 1);
    EXPECT_EQ(one->first().ID, "m1");
    EXPECT_THROW(Helpers::ArrayFromJSON<Msg>("[{"), platform::json::ParseError);

    Msg m;
    m.ID = "a\tb";
    EXPECT_EQ(Helpers::SerialiseToJson(m), "{\"ID\":\"a\\tb\"}");
}

TEST(Helpers, TextAndValueTests) {
    EXPECT_TRUE(Helpers::isNullOrEmpty(QString()));
    EXPECT_TRUE(Helpers::isNullOrEmpty(""));
    EXPECT_FALSE(Helpers::isNullOrEmpty(" "));
    EXPECT_TRUE(Helpers::isEmptyGuid("00000000-0000-0000-0000-000000000000"));
    EXPECT_FALSE(Helpers::isEmptyGuid(""));
    EXPECT_TRUE(Helpers::isNullOrEmptyGuid(QString()));
    EXPECT_TRUE(Helpers::isNullOrEmptyGuid("00000000-0000-0000-0000-000000000000"));
    EXPECT_FALSE(Helpers::isNullOrEmptyGuid(QStringLiteral("")));
    EXPECT_FALSE(Helpers::isNullOrEmptyGuid("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    EXPECT_TRUE(Helpers::hasFlag(5, 4));
    EXPECT_FALSE(Helpers::hasFlag(5, 2));
    EXPECT_TRUE(Helpers::hasFlag(0, 0));
    // Every bit of the flag must be set: 4 & 6 is 4, not 6. By the same rule a flag of 0 is always
    // present.
    EXPECT_FALSE(Helpers::hasFlag(4, 6));
}

TEST(Helpers, Pad) {
    EXPECT_EQ(Helpers::pad(7, 3), "007");
    EXPECT_EQ(Helpers::pad(1234, 2), "1234");
    // Four places are missing, which takes two copies of the two-character filler.
    EXPECT_EQ(Helpers::pad("7", 5, "ab"), "abab7");
    // An empty filler can't lengthen the text, so the text comes back unchanged.
    EXPECT_EQ(Helpers::pad("x", 4, ""), "x");
    EXPECT_EQ(Helpers::pad(0.5, 4), "00.5");
    // Padding works on the text, so the zero goes in front of the minus sign.
    EXPECT_EQ(Helpers::pad(-3, 3), "0-3");
    // A null value is padded as the word "null": four characters and one zero.
    EXPECT_EQ(Helpers::pad(QString(), 5), "0null");
    EXPECT_EQ(Helpers::pad(QVariant(), 5), "0null");
}

TEST(Helpers, ToArray) {
    EXPECT_TRUE(Helpers::ToArray(QVariant()).isEmpty());
    const QVariantList list{1, "a"};
    EXPECT_EQ(Helpers::ToArray(list), list);
    EXPECT_EQ(Helpers::ToArray(QStringList{"x", "y"}), (QVariantList{"x", "y"}));
    // A typed list is converted element by element, while a single value becomes a list of one and
    // a null value an empty list.
    EXPECT_EQ(Helpers::ToArray(QVariant::fromValue(QList<int>{3, 4})), (QVariantList{3, 4}));
    EXPECT_EQ(Helpers::ToArray(5), (QVariantList{5}));
}

TEST(Helpers, TitleCase) {
    EXPECT_EQ(Helpers::toTitleCase("call the main office"), "Call the Main Office");
    EXPECT_EQ(Helpers::toTitleCase("call  office"), "Call  Office");
    EXPECT_EQ(Helpers::toTitleCase(" lead trail "), " Lead Trail ");
    // "the" stays small even as the first word.
    EXPECT_EQ(Helpers::toTitleCase("the"), "the");
    // With 2 as the second argument the three-letter "the" is capitalised too.
    EXPECT_EQ(Helpers::toTitleCase("the cat", 2), "The Cat");
    // Only the first letter changes; the rest of the word is not lowered.
    EXPECT_EQ(Helpers::toTitleCase("mIXED"), "MIXED");
    EXPECT_TRUE(Helpers::toTitleCase(QString()).isNull());
    EXPECT_EQ(Helpers::toTitleCase(""), "");
}

TEST(Helpers, FormatTimeByFirstLocale) {
    const auto at = [](int h, int m) { return QDateTime(QDate(2020, 3, 4), QTime(h, m)); };  // local time
    {
        // The guard lives in its own block, so its locale is gone before the loop below sets
        // others.
        LocaleGuard us("en_US");
        EXPECT_EQ(Helpers::formatTime(at(13, 5)), "1:05 PM");
        // Noon and midnight both show as 12: hour 12 is PM and hour 0 is AM, while 13 becomes 1.
        // Minutes keep two digits, hours don't.
        EXPECT_EQ(Helpers::formatTime(at(12, 0)), "12:00 PM");
        EXPECT_EQ(Helpers::formatTime(at(12, 30)), "12:30 PM");
        EXPECT_EQ(Helpers::formatTime(at(9, 7)), "9:07 AM");
        EXPECT_EQ(Helpers::formatTime(at(0, 5)), "12:05 AM");
        EXPECT_EQ(Helpers::formatTime(at(23, 59)), "11:59 PM");
    }
    for (const char* locale : {"en_GB", "fr_CA", "es_MX"}) {
        LocaleGuard other(locale);
        EXPECT_EQ(Helpers::formatTime(at(13, 5)), "13:05");
        EXPECT_EQ(Helpers::formatTime(at(9, 7)), "09:07");
        EXPECT_EQ(Helpers::formatTime(at(0, 5)), "00:05");
    }
}

TEST(Helpers, TryGetObject) {
    const QVariantMap object{{"a", QVariantMap{{"b", 0}, {"e", ""}}}, {"f", false}};
    // Zero, empty text and false are values that were found. Only an invalid variant means that
    // the path led nowhere.
    EXPECT_EQ(Helpers::tryGetObject(object, "a.b"), QVariant(0));
    EXPECT_EQ(Helpers::tryGetObject(object, "a.e"), QVariant(""));
    EXPECT_EQ(Helpers::tryGetObject(object, "f"), QVariant(false));
    // Fails on an empty step, on an unknown name, and on a step into a plain value, such as
    // "a.b.c" where "a.b" is 0.
    for (const char* none : {"a..b", "a.c", "a.b.c", "", "f.x", "a.", ".a"})
        EXPECT_FALSE(Helpers::tryGetObject(object, none).isValid()) << none;
    EXPECT_FALSE(Helpers::tryGetObject(QVariant(), "a").isValid());

    const QJsonObject fault{{"fault", QJsonObject{{"content", "text"}}}};
    // A step through a QJsonObject yields a QJsonValue inside the variant, so the test unwraps it
    // before comparing.
    EXPECT_EQ(
        Helpers::tryGetObject(QVariant::fromValue(fault), "fault.content").value<QJsonValue>().toString(),
        "text");

    // One path can cross kinds of container: the first step reads a dynamic property, the second a
    // map.
    QObject holder;
    holder.setObjectName("n");
    holder.setProperty("payload", QVariantMap{{"type", "Chat"}});
    EXPECT_EQ(Helpers::tryGetObject(QVariant::fromValue(&holder), "payload.type"), QVariant("Chat"));
}

TEST(Helpers, CleanClientExceptionMessage) {
    EXPECT_EQ(Helpers::cleanClientExceptionMessage("UserNotFound The user does not exist"),
              "The user does not exist");
    // Only one leading name is removed, so the second stays in the message.
    EXPECT_EQ(Helpers::cleanClientExceptionMessage("SessionNotFound SystemError x"), "SystemError x");
    EXPECT_EQ(Helpers::cleanClientExceptionMessage("UserNotFoundX The user"), "UserNotFoundX The user");
    // Without a space after it the name is the whole message and is kept. With a trailing space
    // and nothing more, as in the last case but one, the result is empty.
    EXPECT_EQ(Helpers::cleanClientExceptionMessage("UserNotFound"), "UserNotFound");
    EXPECT_EQ(Helpers::cleanClientExceptionMessage("usernotfound x"), "usernotfound x");
    EXPECT_EQ(Helpers::cleanClientExceptionMessage("Bad UserNotFound x"), "Bad UserNotFound x");
    EXPECT_EQ(Helpers::cleanClientExceptionMessage("ExtensionDuplicatesFound "), "");
    EXPECT_TRUE(Helpers::cleanClientExceptionMessage(QString()).isNull());
}

TEST(Helpers, PlatformFollowsTheProfile) {
    // Declared before the first switch, so Android is restored however the test ends.
    ProfileGuard guard;
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::IOS);
    EXPECT_TRUE(Helpers::isIOS());
    EXPECT_FALSE(Helpers::isAndroid());
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
    EXPECT_TRUE(Helpers::isAndroid());
    EXPECT_FALSE(Helpers::isIOS());
    EXPECT_FALSE(Helpers::isDebug());
}

TEST(Helpers, DeviceClassByLargerScreenSide) {
    const struct {
        QSize size;
        int model;
    } cases[] = {{{640, 960}, Helpers::MODEL_IPHONE_4},      {{1136, 640}, Helpers::MODEL_IPHONE_5},
                 {{750, 1334}, Helpers::MODEL_IPHONE_8},     {{1242, 2208}, Helpers::MODEL_IPHONE_8PLUS},
                 {{1125, 2436}, Helpers::MODEL_IPHONE_X},    {{768, 1024}, Helpers::MODEL_IPAD},
                 {{2048, 1536}, Helpers::MODEL_IPAD_RETINA}, {{2048, 2732}, Helpers::MODEL_IPAD_PRO},
                 {{1080, 1920}, Helpers::MODEL_UNKNOWN}};
    // Some sizes are portrait and some landscape. Taking the larger side makes 1136 x 640 count as
    // 1136 either way.
    for (const auto& c : cases) EXPECT_EQ(Helpers::appleModelForSize(c.size), c.model) << c.size.height();
    EXPECT_EQ(Helpers::appBottomPaddingForSize({1125, 2436}), 50);
    EXPECT_EQ(Helpers::appBottomPaddingForSize({2436, 1125}), 50);
    EXPECT_EQ(Helpers::appBottomPaddingForSize({1080, 1920}), 0);
}

TEST(Helpers, StopAllAnimations) {
    QObject component;
    // The group hangs below this child and not on the component itself, so the search has to go
    // deeper than direct children.
    QObject inner(&component);
    auto* direct = new QVariantAnimation(&component);
    auto* group = new QParallelAnimationGroup(&inner);
    auto* member = new QVariantAnimation(group);
    // Has no parent, so it must keep running when the component's animations stop.
    QVariantAnimation elsewhere;
    for (QVariantAnimation* a : {direct, member, &elsewhere}) {
        a->setStartValue(0);
        a->setEndValue(1);
        // Ten seconds is long enough that none of them ends by itself before the checks.
        a->setDuration(10000);
    }
    direct->start();
    group->start();
    elsewhere.start();
    // Starting the group starts its member, so the later stop has something to prove.
    ASSERT_EQ(member->state(), QAbstractAnimation::Running);

    Helpers::stopAllAnimations(&component);
    EXPECT_EQ(direct->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(group->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(member->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(elsewhere.state(), QAbstractAnimation::Running);
    Helpers::stopAllAnimations(nullptr);
    Helpers::stopAllAnimations(&component);  // nothing playing: nothing happens
}

TEST(Helpers, StopAllAnimationsStopsTheToolkitsEffectsWhereTheyStand) {
    QObject row;
    row.setProperty("x", 0.0);
    platform::Animation::animate(&row, "x", 100.0, 1000, QEasingCurve::Linear);
    platform::Clock::advance(100);
    // A tenth of a linear run from 0 to 100 is about 10, but the test only needs a value above 0
    // and keeps it for the last comparison.
    const double at = row.property("x").toDouble();
    ASSERT_GT(at, 0.0);
    ASSERT_EQ(platform::Animation::runningOn(&row).size(), 1);

    Helpers::stopAllAnimations(&row);
    EXPECT_TRUE(platform::Animation::runningOn(&row).isEmpty());
    platform::Clock::advance(2000);  // well past its end: it must not run on to 100
    EXPECT_DOUBLE_EQ(row.property("x").toDouble(), at);
}

#include "HelpersTest.moc"
