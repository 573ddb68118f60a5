// The simulator's long call history: the demo company's seeded pages, a history grown to
// 100,000 calls by a control line and paged through, and the missed-call count that the older
// calls leave alone.
#include "SimulatorFixture.h"

#include "dto/CallSummary.h"
#include "dto/RecordTypes.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <limits>

namespace {

// Reads the call history page by page and checks that it comes out complete, in order and without
// repeats. page puts a request straight to the simulator's company, pageThrough calls it until a
// page is empty, and expectNewestFirstAndUnique examines the gathered calls. The first test also
// reads two pages through the client, and the second repeats the paging after a control line has
// added calls.
class SimulatorHistoryTest : public SimulatorFixture {
protected:
    // One page as the company answers it, without the client.
    QJsonArray page(int n) {
        qsvsim::RecordedRequest r;
        r.method = r.verb = QStringLiteral("GET");
        r.path = QStringLiteral("user/%1/callhistory").arg(userId());
        r.query = {{"recIDFrom", "0"}, {"page", QString::number(n)}, {"pageSize", "50"}};
        // The raw target repeats the path and the parsed query, so a change to one has to be made
        // in the other.
        r.target = r.path + QStringLiteral("?recIDFrom=0&page=%1&pageSize=50").arg(n);
        r.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Basic ") + QByteArray("demo:demo").toBase64());
        return QJsonDocument::fromJson(simulator->company().answer(r).body).array();
    }
    // Pages from the first until an empty one: the calls, newest first; the number of pages.
    QList<QJsonObject> pageThrough(int* pages) {
        QList<QJsonObject> all;
        for (int n = 1;; ++n) {
            const QJsonArray a = page(n);
            // The empty page is not counted: with 415 calls, pages 1 to 9 hold something, page 10
            // is empty and the count is 9. A reply that is no JSON array also reads as empty and
            // ends the loop.
            if (a.isEmpty()) {
                *pages = n - 1;
                break;
            }
            EXPECT_LE(a.size(), 50);
            for (const QJsonValue& v : a) all << v.toObject();
        }
        return all;
    }
    static void expectNewestFirstAndUnique(const QList<QJsonObject>& calls) {
        QSet<double> ids;
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QJsonObject& c : calls) {
            ids.insert(c.value("RecID").toDouble());
            const QString date = c.value("StartTime").toString();
            // StartTime has the form /Date(1700000000000+0000)/. The number starts after the six
            // characters of "/Date(" and ends before the plus sign, here at index 19, which gives
            // 13 digits of milliseconds.
            const qint64 at = date.mid(6, date.indexOf('+') - 6).toLongLong();
            // Calls with equal times are allowed, so order among them is left open.
            EXPECT_LE(at, previous) << "newest first";
            previous = at;
            // These two keys must not appear in what the company serves.
            EXPECT_FALSE(c.contains("_ms"));
            EXPECT_FALSE(c.contains("_old"));
        }
        EXPECT_EQ(ids.size(), calls.size()) << "every record once";
    }
};

TEST_F(SimulatorHistoryTest, TheDemoHistoryIsLongAndPagesInFifties) {
    RecordTypes::registerAll();
    openSession();
    // Taken before any page is read, so that the check at the end can show paging left the count
    // as it was.
    const int missed = simulator->company().missedCallCount();
    int pages = 0;
    const QList<QJsonObject> all = pageThrough(&pages);
    // 415 calls are eight pages of 50 and a ninth of 15.
    EXPECT_EQ(all.size(), 415);
    EXPECT_EQ(pages, 9);
    expectNewestFirstAndUnique(all);
    // The client reads the pages as they come, start times in order.
    const auto first = CallSummary::ArrayFromJSON(ok(wcf().GetCallHistory(1)));
    const auto last = CallSummary::ArrayFromJSON(ok(wcf().GetCallHistory(9)));
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->size(), 50);
    EXPECT_EQ(last->size(), 15);
    QDateTime previous = QDateTime::currentDateTimeUtc();
    for (const QVariant& v : *first) {
        auto* c = v.value<CallSummary*>();
        EXPECT_TRUE(c->StartTime().isValid());
        EXPECT_LE(c->StartTime(), previous);
        previous = c->StartTime();
        // The list holds plain pointers to records without an owner, so each is deleted here once
        // it has been checked.
        delete c;
    }
    for (const QVariant& v : *last) delete v.value<CallSummary*>();
    EXPECT_EQ(simulator->company().missedCallCount(), missed) << "the older calls count as seen";
}

TEST_F(SimulatorHistoryTest, AControlLineGrowsTheHistoryTo100000CallsThatPageThroughInOrder) {
    EXPECT_TRUE(simulator->command(QStringLiteral("history 0")).startsWith("error"));
    EXPECT_TRUE(simulator->command(QStringLiteral("history lots")).startsWith("error"));
    const QString answer = simulator->command(QStringLiteral("history 99585"));
    // The number in the line is how many calls to add, not the total wanted: 415 + 99585 = 100000.
    // The exact sum also shows that the two refused lines added nothing.
    EXPECT_EQ(answer, QStringLiteral("ok history 100000"));
    QElapsedTimer timer;
    timer.start();
    int pages = 0;
    const QList<QJsonObject> all = pageThrough(&pages);
    EXPECT_EQ(all.size(), 100000);
    // 100,000 calls fill 2,000 pages exactly, so it takes request 2,001 to find the empty one.
    EXPECT_EQ(pages, 2000);
    expectNewestFirstAndUnique(all);
    // Growing the history is not timed. The limit leaves about 60 ms for each of the 2,001
    // requests, with the order checks included.
    EXPECT_LT(timer.elapsed(), 120000) << "paging does not sort the whole history for every page";
}

} // namespace
