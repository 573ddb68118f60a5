/*
 * Captures what is logged while WCF opens sessions, retries on the other host, reports a fault and
 * loads a picture, then searches each line for secrets. The requests serve mainly to produce log
 * lines, and the waits make sure their replies have been handled before the search. The codes in
 * the requests must match those in the secrets list, or the search would prove nothing.
 */
#include "WcfFixture.h"

#include "WcfImageCache.h"
#include "platform/logging/Log.h"

#include <QTest>
#include <algorithm>

using support::FakeReply;

namespace {

// Every entry of every category, as the log files would get it before their own masking.
class CapturingTarget : public platform::logging::Target {
public:
    // The log holds a plain pointer to this object, so the destructor has to take it out again.
    CapturingTarget() { platform::logging::Log::addTarget(this); }
    ~CapturingTarget() override { platform::logging::Log::removeTarget(this); }
    QStringList lines;

protected:
    // The level is ignored, so the most detailed lines are searched too.
    void write(const QString& category, platform::logging::Level, const QString& message) override {
        lines << category + QLatin1Char(' ') + message;
    }
};

class WcfLoggingTest : public WcfFixture {};

TEST_F(WcfLoggingTest, NoLineCarriesCredentialsSessionIdsBodiesOrDialledCodes) {
    // Created before openSession so that the lines of the first session request are captured as
    // well.
    CapturingTarget log;
    openSession();
    const QString sessionId = wcf().SessionID();
    const QByteArray secretBody(R"({"VoicemailCode":"70315926","MeetMeAccessCode":"48260713"})");
    // The 502 sends the digits to the second host, whose 500 ends the request, so retry and fault
    // both leave their lines.
    primary.enqueue(QStringLiteral("callcontrol/sip/senddigits"), FakeReply::withStatus(502));
    secondary.enqueue(QStringLiteral("callcontrol/sip/senddigits"), FakeReply::withStatus(500));
    // The same code travels in a query value, behind a dialled number and in a body.
    QList<WCF::Token> tokens{
        wcf().Sip_SendDigits(QStringLiteral("*98#70315926#")),
        wcf().Sip_Call(QStringLiteral("8000,,70315926#")),
        wcf().Send(QStringLiteral("user/u/preferences"), QStringLiteral("PUT"), secretBody),
        wcf().GetUser(wcf().UserID(), QStringLiteral("Numbers")),
    };
    QList<std::shared_ptr<Outcomes>> outcomes;
    for (const auto& t : tokens) {
        ASSERT_NE(t, nullptr);
        // The responders keep a pointer to their Outcomes, so each one is allocated separately and
        // stays put while the list grows.
        outcomes << std::make_shared<Outcomes>();
        t->addResponder(outcomes.last()->responder());
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->total() == 1; });
    }));
    const Outcomes& f = *outcomes[0];
    ASSERT_EQ(f.faults.size(), 1);  // 502 here, 500 on the other host
    WCF::HandleError(f.faults[0]);
    wcf().CreateSession();
    // Waits for a different id, so that the old and the new one are both searched for.
    ASSERT_TRUE(waitUntil([&] { return wcf().SessionID() != sessionId; }));
    WcfImageCache pictures;
    const auto picture = pictures.load(QStringLiteral("user/u-1/profileimage?size=90&base64=true"));
    ASSERT_NE(picture.content, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picture.content->isComplete(); }));

    // With an empty log the loops below would pass without checking a line.
    ASSERT_FALSE(log.lines.isEmpty());
    const QString basic = QString::fromLatin1((kUser + QLatin1Char(':') + kPassword).toUtf8().toBase64());
    const QStringList secrets{basic, kPassword, sessionId, wcf().SessionID(), QStringLiteral("70315926"), QStringLiteral("48260713"),
                              QStringLiteral("VoicemailCode")};
    for (const QString& line : log.lines)
        for (const QString& secret : secrets) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    // The requests are still logged, by verb and address.
    EXPECT_TRUE(log.lines.filter(QStringLiteral("callcontrol/sip/senddigits?digits=*")).size() >= 1);
    // Query values are masked whatever they hold, even a harmless size.
    EXPECT_EQ(log.lines.filter(QStringLiteral("Load image: user/u-1/profileimage?size=*&base64=*")).size(), 1);
    EXPECT_TRUE(log.lines.filter(QStringLiteral("size=90")).isEmpty());
}

} // namespace
