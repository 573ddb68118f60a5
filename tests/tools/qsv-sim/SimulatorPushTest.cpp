// The simulator's pushes reaching a client's push endpoint: one line per message, one answer each.
#include "qsv-sim/PushDelivery.h"
#include "qsv-sim/Simulator.h"
#include "support/FakeQsvServer.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Follows push messages from a simulator's event lines to a local socket that plays the client,
// and the answers back to the pushAnswered signal. The seed holds one user with one voicemail and
// one colleague, enough for the chat, missed-call and voicemail events used here. answerLines must
// be attached to a listening endpoint, whose lines it stores and answers. The last test drives
// PushDelivery by itself, with nobody listening, to see what happens when its queue is full.
QJsonObject seed() {
    return QJsonObject{
        {"session", QJsonObject{{"UserID", "u-1"}}},
        {"user", QJsonObject{{"FullName", "Una User"}, {"Voicemails", QJsonArray{QJsonObject{{"Mailbox", "2000"}, {"Count", 1}}}}}},
        {"colleagues", QJsonArray{QJsonObject{{"ID", "c-1"}, {"Name", "Cal Colleague"},
                                              {"Numbers", QJsonArray{QJsonObject{{"Number", "2001"}}}}}}}};
}

// A client's push endpoint: each line it gets is kept and answered.
void answerLines(QLocalServer& endpoint, QList<QByteArray>& received, std::function<const char*()> answer) {
    // The endpoint and the list are captured by reference, so both must outlive the connection.
    QObject::connect(&endpoint, &QLocalServer::newConnection, [&endpoint, &received, answer] {
        QLocalSocket* client = endpoint.nextPendingConnection();
        QObject::connect(client, &QLocalSocket::readyRead, client, [&received, answer, client] {
            // One readyRead may bring several lines or part of one. The loop takes the whole lines
            // and leaves an unfinished one for the next signal.
            while (client->canReadLine()) {
                received.append(client->readLine());
                // The line is stored before the answer is asked for, so an answer that looks at
                // the size of the list counts the current message too.
                client->write(answer());
            }
        });
    });
}

TEST(SimulatorPush, EachEventGoesToTheEndpointAsOneLineAndItsAnswerComesBack) {
    QTemporaryDir dir;
    QLocalServer endpoint;
    const QString path = dir.filePath(QStringLiteral("push-endpoint"));
    ASSERT_TRUE(endpoint.listen(path));
    QList<QByteArray> received;
    // The second message is refused, as by a client that has not registered.
    answerLines(endpoint, received, [&] { return received.size() == 2 ? "ERROR not-registered\n" : "OK\n"; });

    qsvsim::Simulator simulator(seed());
    simulator.deliverPushesTo(path);
    QList<QPair<QByteArray, QString>> answers;
    QObject::connect(&simulator, &qsvsim::Simulator::pushAnswered,
                     [&](const QByteArray& message, const QString& answer) { answers.append({message, answer}); });
    // The text contains a real line break. It has to travel escaped inside the JSON, or the
    // message would split into two lines at the endpoint.
    ASSERT_TRUE(simulator.command(QStringLiteral("event chat c-1 Line one\nstill line one")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(simulator.command(QStringLiteral("event voicemail")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(simulator.command(QStringLiteral("event missed c-1")).startsWith(QStringLiteral("ok")));
    // The "ok" of a command tells that the event happened, not that the push arrived, so the
    // answers have to be waited for.
    ASSERT_TRUE(support::FakeQsvServer::waitUntil([&] { return answers.size() == 3; }));

    ASSERT_EQ(received.size(), 3);
    for (const QByteArray& line : received) {
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_TRUE(QJsonDocument::fromJson(line).isObject()) << line.toStdString();
    }
    EXPECT_EQ(answers.at(0).second, QStringLiteral("OK"));
    // The refusal stays with the second message and does not hold back the third. The answer is
    // passed on without its line break.
    EXPECT_EQ(answers.at(1).second, QStringLiteral("ERROR not-registered"));
    EXPECT_EQ(answers.at(2).second, QStringLiteral("OK"));
    // The seed starts with one voicemail and the event adds one, hence 2. The quotes carry
    // backslashes because the payload is JSON text held in a string of the outer JSON.
    EXPECT_TRUE(received.at(1).contains("\\\"messages\\\":2"));
}

TEST(SimulatorPush, PushesForAnEndpointNotThereYetWaitAndGoWhenItAppears) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("push-endpoint"));
    qsvsim::Simulator simulator(seed());
    simulator.deliverPushesTo(path);
    QStringList answers;
    QObject::connect(&simulator, &qsvsim::Simulator::pushAnswered,
                     [&](const QByteArray&, const QString& answer) { answers.append(answer); });
    simulator.command(QStringLiteral("event voicemail"));
    simulator.command(QStringLiteral("event missed c-1"));
    // The client is still on its first-run screens: nothing is lost, nothing is answered.
    support::FakeQsvServer::waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(answers.isEmpty()) << answers.join(QLatin1Char(',')).toStdString();
    // The company's event happened all the same.
    EXPECT_EQ(simulator.company().voicemailCount(), 2);

    QLocalServer endpoint;
    ASSERT_TRUE(endpoint.listen(path));
    QList<QByteArray> received;
    answerLines(endpoint, received, [] { return "OK\n"; });
    // No new event is sent, so the delivery has to notice the endpoint by itself, within five
    // seconds.
    ASSERT_TRUE(support::FakeQsvServer::waitUntil([&] { return answers.size() == 2; }, 5000));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("OK"), QStringLiteral("OK")}));
    ASSERT_EQ(received.size(), 2);
    // The push that waited longest goes first.
    EXPECT_TRUE(received.at(0).contains("voicemail")) << received.at(0).toStdString();
}

TEST(SimulatorPush, AtMostAHundredPushesWaitAndTheOldestGiveWay) {
    QTemporaryDir dir;
    qsvsim::PushDelivery delivery(dir.filePath(QStringLiteral("nobody-here")));
    QList<QPair<QByteArray, QString>> answers;
    QObject::connect(&delivery, &qsvsim::PushDelivery::delivered,
                     [&](const QByteArray& message, const QString& answer) { answers.append({message, answer}); });
    // Three more than fit are handed over, so messages 0, 1 and 2 have to make room for the last
    // three.
    for (int i = 0; i < qsvsim::PushDelivery::MAX_WAITING + 3; ++i) delivery.deliver(QByteArray::number(i));
    EXPECT_EQ(delivery.waiting(), qsvsim::PushDelivery::MAX_WAITING);
    // There is no waiting here: a dropped message is reported from within deliver, through the
    // same signal that carries real answers, so the sender hears about it too.
    ASSERT_EQ(answers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answers.at(i).first, QByteArray::number(i));
        EXPECT_TRUE(answers.at(i).second.startsWith(QStringLiteral("ERROR dropped"))) << answers.at(i).second.toStdString();
    }
}

} // namespace
