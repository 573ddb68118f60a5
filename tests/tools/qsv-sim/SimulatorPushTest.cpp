// The simulator's pushes reaching a client's push endpoint: one line per message, one answer each.
#include "qsv-sim/Simulator.h"
#include "support/FakeQsvServer.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QJsonObject seed() {
    return QJsonObject{
        {"session", QJsonObject{{"UserID", "u-1"}}},
        {"user", QJsonObject{{"FullName", "Una User"}, {"Voicemails", QJsonArray{QJsonObject{{"Mailbox", "2000"}, {"Count", 1}}}}}},
        {"colleagues", QJsonArray{QJsonObject{{"ID", "c-1"}, {"Name", "Cal Colleague"},
                                              {"Numbers", QJsonArray{QJsonObject{{"Number", "2001"}}}}}}}};
}

TEST(SimulatorPush, EachEventGoesToTheEndpointAsOneLineAndItsAnswerComesBack) {
    QTemporaryDir dir;
    QLocalServer endpoint;
    const QString path = dir.filePath(QStringLiteral("push-endpoint"));
    ASSERT_TRUE(endpoint.listen(path));
    QList<QByteArray> received;
    QObject::connect(&endpoint, &QLocalServer::newConnection, [&] {
        QLocalSocket* client = endpoint.nextPendingConnection();
        QObject::connect(client, &QLocalSocket::readyRead, client, [&, client] {
            while (client->canReadLine()) {
                received.append(client->readLine());
                // The second message is refused, as by a client that has not registered.
                client->write(received.size() == 2 ? "ERROR not-registered\n" : "OK\n");
            }
        });
    });

    qsvsim::Simulator simulator(seed());
    simulator.deliverPushesTo(path);
    QList<QPair<QByteArray, QString>> answers;
    QObject::connect(&simulator, &qsvsim::Simulator::pushAnswered,
                     [&](const QByteArray& message, const QString& answer) { answers.append({message, answer}); });
    ASSERT_TRUE(simulator.command(QStringLiteral("event chat c-1 Line one\nstill line one")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(simulator.command(QStringLiteral("event voicemail")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(simulator.command(QStringLiteral("event missed c-1")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(support::FakeQsvServer::waitUntil([&] { return answers.size() == 3; }));

    ASSERT_EQ(received.size(), 3);
    for (const QByteArray& line : received) {
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_TRUE(QJsonDocument::fromJson(line).isObject()) << line.toStdString();
    }
    EXPECT_EQ(answers.at(0).second, QStringLiteral("OK"));
    EXPECT_EQ(answers.at(1).second, QStringLiteral("ERROR not-registered"));
    EXPECT_EQ(answers.at(2).second, QStringLiteral("OK"));
    EXPECT_TRUE(received.at(1).contains("\\\"messages\\\":2"));
}

TEST(SimulatorPush, WithNoClientListeningThePushIsLostAndSaidSo) {
    QTemporaryDir dir;
    qsvsim::Simulator simulator(seed());
    simulator.deliverPushesTo(dir.filePath(QStringLiteral("nobody-here")));
    QStringList answers;
    QObject::connect(&simulator, &qsvsim::Simulator::pushAnswered,
                     [&](const QByteArray&, const QString& answer) { answers.append(answer); });
    simulator.command(QStringLiteral("event voicemail"));
    ASSERT_TRUE(support::FakeQsvServer::waitUntil([&] { return !answers.isEmpty(); }));
    EXPECT_TRUE(answers.first().startsWith(QStringLiteral("ERROR unreachable"))) << answers.first().toStdString();
    // The company's event happened all the same.
    EXPECT_EQ(simulator.company().voicemailCount(), 2);
}

} // namespace
