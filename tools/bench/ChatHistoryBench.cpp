// The conversation and the call history at scale, on their real rows and models at the phone's
// size: a conversation of 5,000 messages from the server's reply to the painted list, one new
// message appended and painted (the target is one frame, 16 ms), a scroll step painted, and the
// memory the conversation takes; a page of 50 calls appended to 10,000 loaded, painted.
#include "CallSummaryItemRenderer.h"
#include "ChatMessageItemRenderer.h"
#include "StoredTypes.h"
#include "dto/CallSummary.h"
#include "dto/ChatMessage.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/List.h"
#include "platform/ui/Stage.h"
#include "util/Helpers.h"
#include "viewModels/CallHistoryViewData.h"
#include "viewModels/ChatConversationViewData.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// Holds the design scale at 1.0 for as long as it lives. The member initialiser reads the old
// scale before the constructor body changes it, so the destructor can put that value back.
struct PhoneScale {
    double saved = DesignMetrics::scale();
    PhoneScale() { DesignMetrics::setScale(1.0); }
    ~PhoneScale() { DesignMetrics::setScale(saved); }
};

// Stands in for a turn of the event loop, which these benchmarks never run. The second call is
// needed because a plain sendPostedEvents() leaves deleteLater() objects pending here; they go
// only when DeferredDelete is asked for by type.
void nextTurn() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Resident memory of the whole process, so only the difference of two readings says anything.
// Gives 0 if the status file can't be opened or has no VmRSS line.
double rssKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// The server's reply for count messages, oldest first, over the last days; every tenth long.
QByteArray messagesReply(int count, qint64 endMs, int firstId = 0) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        // Messages are 97 s apart and the last is 97 s before endMs; with 5,000 of them the first
        // lies 485,000 s back, about 5.6 days.
        const qint64 at = endMs - qint64(count - i) * 97000;
        QString text = QStringLiteral("Message %1 about the quote for Northwind").arg(firstId + i);
        // repeated(4) applies to the added phrase only, not to the whole text. A reply of one
        // message has only i = 0, so it is always a long one, sent by "me".
        if (i % 10 == 0) text += QStringLiteral(", with the details of the delivery and the pricing sheet").repeated(4);
        out.append(QJsonObject{{"ID", QStringLiteral("m-%1").arg(firstId + i)},
                               {"SenderID", i % 3 ? "them" : "me"},
                               {"ReceiverID", i % 3 ? "me" : "them"},
                               {"Message", text},
                               {"SentDate", QStringLiteral("/Date(%1)/").arg(at)}});
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

// A reply that doesn't parse gives an empty list, not an error.
QList<ChatMessage> parseMessages(const QByteArray& reply) {
    QList<ChatMessage> out;
    if (auto parsed = Helpers::ArrayFromJSON<ChatMessage>(QString::fromUtf8(reply)))
        for (const ChatMessage& m : *parsed) out.append(m);
    return out;
}

// The screen's way to the newest message: lay out, measure the distance to the end, go there.
void scrollToEnd(List& list) {
    // Moving to the end can bring other rows into the layout and so shift the end itself. Each
    // move is therefore followed by another layout and measurement, until the position already
    // equals the end; ten rounds are the limit. Content shorter than the view gives 0.
    DataGroup* g = list.dataGroup();
    for (int round = 0; round < 10; ++round) {
        list.validateNow();
        g->validateNow();
        const double end = std::max(0, g->contentHeight() - g->height());
        if (end == g->verticalScrollPosition()) break;
        g->setVerticalScrollPosition(end);
    }
}

// render() paints synchronously into the image, so the cost falls inside the timed section without
// an event loop. The image is reused from frame to frame, hence the fill first.
void paint(QWidget& w, QImage& target) {
    target.fill(Qt::white);
    w.render(&target);
}

// The scale comes first among the members: it is set before the stage and list are built, and
// restored only after the stage is destroyed.
struct Conversation {
    PhoneScale scale;
    Stage stage;
    List* list = new List;
    ChatConversationViewData model;
    QImage frame{750, 1334, QImage::Format_ARGB32_Premultiplied};
    Conversation() {
        Clock::useReal();
        stage.resize(750, 1334);
        list->setItemRenderer([] { return new ChatMessageItemRenderer; });
        list->dataGroup()->setVariableRowHeight(true);
        stage.setContent(list);
        stage.show();
        nextTurn();
    }
    // Call it once the model is filled. Messages added later go through the model alone, followed
    // by scrollToEnd() and paint().
    void show() {
        list->setDataProvider(model.messageListData());
        scrollToEnd(*list);
        paint(stage, frame);
    }
};

void BM_ChatConversationReplyToPainted(benchmark::State& state) {
    const QByteArray reply = messagesReply(5000, Clock::nowMs());
    double memory = 0;
    for (auto _ : state) {
        // Read before the screen is built, so the growth also covers the stage, the list and the
        // frame image (750 x 1334 x 4 bytes, about 3,908 KiB). The counter keeps the last
        // iteration's figure, and that one may reuse memory freed by those before it.
        const double before = rssKiB();
        Conversation c;
        c.model.addMessages(parseMessages(reply));
        c.show();
        memory = rssKiB() - before;
        benchmark::DoNotOptimize(c.model.messageListData()->length());
    }
    state.counters["rssGrowthKiB"] = memory;
}
BENCHMARK(BM_ChatConversationReplyToPainted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChatConversationAppendOne(benchmark::State& state) {
    Conversation c;
    const qint64 now = Clock::nowMs();
    c.model.addMessages(parseMessages(messagesReply(5000, now - 3600000)));
    c.show();
    // Starts far above the loaded IDs 0 to 4999, so no ID repeats. It also sets the date: the
    // first message falls at now + 100,000 s - 97 s, later than all the loaded ones, and each
    // further one is 1 s later.
    int next = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray one = messagesReply(1, now + next * 1000, next);
        ++next;
        state.ResumeTiming();
        c.model.addMessages(parseMessages(one));
        scrollToEnd(*c.list);
        paint(c.stage, c.frame);
    }
    state.counters["rows"] = c.model.messageListData()->length();
}
BENCHMARK(BM_ChatConversationAppendOne)->Unit(benchmark::kMillisecond);

void BM_ChatConversationScrollStep(benchmark::State& state) {
    Conversation c;
    c.model.addMessages(parseMessages(messagesReply(5000, Clock::nowMs())));
    c.show();
    DataGroup* g = c.list->dataGroup();
    double position = g->verticalScrollPosition();
    for (auto _ : state) {
        // Steps up 120 at a time from the end and jumps back there once at 2000 or less: 2080 goes
        // to 1960, and the next step returns to the end. The jump is timed like the other steps.
        position = position > 2000 ? position - 120 : g->contentHeight() - g->height();
        g->setVerticalScrollPosition(position);
        g->validateNow();
        paint(c.stage, c.frame);
    }
}
BENCHMARK(BM_ChatConversationScrollStep)->Unit(benchmark::kMicrosecond);

QByteArray historyPage(int page) {
    QJsonArray out;
    for (int i = 0; i < 50; ++i) {
        // Numbers run on across pages, so page 200 holds 10000 to 10049, with RecID falling from
        // 990000. The phone numbers use n % 10000 and start again at 0000 there. In StartTime the
        // 64-bit cast matters: 10000 x 420000 ms is beyond a 32-bit int.
        const int n = page * 50 + i;
        out.append(QJsonObject{{"RecID", 1000000 - n},
                               {"TalkSeconds", n % 3 ? 60 : 0},
                               {"IsOutgoing", n % 4 == 0},
                               {"Name", QStringLiteral("Caller %1").arg(n)},
                               {"Number", QStringLiteral("0163296%1").arg(n % 10000, 4, 10, QChar(u'0'))},
                               {"DisplayNumber", QStringLiteral("01632 96%1").arg(n % 10000, 4, 10, QChar(u'0'))},
                               {"UserID", QJsonValue::Null},
                               {"StartTime", QStringLiteral("/Date(%1+0000)/").arg(Clock::nowMs() - qint64(n) * 420000)}});
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

void BM_HistoryPageAppendedAt10000(benchmark::State& state) {
    PhoneScale scale;
    StoredTypes::registerAll();
    Stage stage;
    stage.resize(750, 1334);
    auto* list = new List;
    list->setItemRenderer([] { return new CallSummaryItemRenderer; });
    stage.setContent(list);
    stage.show();
    CallHistoryViewData model;
    QVariantList loaded;
    for (int page = 0; page < 200; ++page) loaded += *CallSummary::ArrayFromJSON(QString::fromUtf8(historyPage(page)));
    model.setHistoryItems(loaded);
    list->setDataProvider(model.history());
    DataGroup* g = list->dataGroup();
    list->validateNow();
    // The view is left at the old end and isn't moved after an append, so each new page is added
    // below the rows on show.
    g->setVerticalScrollPosition(g->contentHeight() - g->height());
    QImage frame(750, 1334, QImage::Format_ARGB32_Premultiplied);
    paint(stage, frame);
    // Carries on after the 200 loaded pages, so no record is repeated. Twenty iterations add 1,000
    // calls, and the last page is appended to 10,950.
    int page = 200;
    for (auto _ : state) {
        state.PauseTiming();
        // Building the reply is kept out of the timing; parsing it is part of what is measured.
        const QString reply = QString::fromUtf8(historyPage(page++));
        state.ResumeTiming();
        model.appendHistory(*CallSummary::ArrayFromJSON(reply));
        list->validateNow();
        g->validateNow();
        paint(stage, frame);
    }
    state.counters["rows"] = model.history()->length();
    // Delivers what is still posted, deferred deletions included, while the model and the stage
    // are both alive.
    nextTurn();
}
BENCHMARK(BM_HistoryPageAppendedAt10000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
