// The qsv-sim program itself: started as the run command and the end-to-end tests start it,
// serving the demo company over HTTPS on both hosts, and obeying its control lines.
#include "SimulatorProcess.h"

#include "support/FakeQsvServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The status stays 0 when no HTTP response came, as with a refused connection; the error then
// tells why.
struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Sends one request and blocks until it has finished or ten seconds have passed, with the event
// loop running meanwhile. The verb is free, so the same helper can also open a session with a POST
// that has no body.
Answer get(QNetworkAccessManager& nam, const QString& url, const QByteArray& login = "demo:demo",
           const QByteArray& verb = "GET") {
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The simulator's certificate is checked against the test authority alone, in this request's
    // own configuration; the process-wide default stays as it was.
    tls.setCaCertificates(support::FakeQsvServer::testAuthority());
    request.setSslConfiguration(tls);
    request.setRawHeader("Authorization", "Basic " + login.toBase64());
    QNetworkReply* reply = nam.sendCustomRequest(request, verb);
    support::FakeQsvServer::waitUntil([&] { return reply->isFinished(); }, 10000);
    // Everything is copied out of the reply before it is handed over for deletion.
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->error()};
    reply->deleteLater();
    return a;
}

TEST(SimulatorProcessTest, ServesBothHostsAndObeysItsControlLines) {
    SimulatorProcess sim;
    QString error;
    ASSERT_TRUE(sim.start({}, &error)) << error.toStdString();
    QNetworkAccessManager nam;
    const QString primary = QStringLiteral("https://127.0.0.1:%1/").arg(sim.port());
    const QString remote = QStringLiteral("https://127.0.0.2:%1/").arg(sim.port());

    // The session names the user, whose id is then looked up through the other host.
    const Answer session = get(nam, primary + QStringLiteral("clientsession"), "demo:demo", "POST");
    ASSERT_EQ(session.status, 200) << session.body.toStdString();
    const QString user = QJsonDocument::fromJson(session.body).object().value(QStringLiteral("UserID")).toString();
    ASSERT_FALSE(user.isEmpty());
    EXPECT_EQ(get(nam, remote + QStringLiteral("user/") + user).status, 200);  // one company behind both hosts
    EXPECT_EQ(get(nam, primary + QStringLiteral("helloworld"), "demo:wrong").status, 401);

    // The fault is named by operation, GetSiteInfo, while the request below reaches it by its
    // path, siteinfo. Both the status and the body must come through as given.
    EXPECT_EQ(sim.command(QStringLiteral("fault GetSiteInfo status=503 body=Maintenance")), QStringLiteral("ok"));
    const Answer site = get(nam, primary + QStringLiteral("siteinfo"));
    EXPECT_EQ(site.status, 503);
    EXPECT_EQ(site.body, QByteArray("Maintenance"));

    EXPECT_EQ(sim.command(QStringLiteral("down primary")), QStringLiteral("ok"));
    // Down means that connections are refused, not that an error status is served; the other host
    // goes on answering.
    EXPECT_EQ(get(nam, primary + QStringLiteral("helloworld")).error, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(get(nam, remote + QStringLiteral("helloworld")).status, 200);
    EXPECT_EQ(sim.command(QStringLiteral("up primary")), QStringLiteral("ok"));
    EXPECT_EQ(get(nam, primary + QStringLiteral("helloworld")).status, 200);

    EXPECT_TRUE(sim.command(QStringLiteral("event missed")).startsWith(QStringLiteral("ok missed ")));
    EXPECT_TRUE(sim.command(QStringLiteral("nonsense")).startsWith(QStringLiteral("error")));
    // Without a push endpoint the push is only reported on its output.
    EXPECT_TRUE(sim.output().contains("push MissedCall "));
}

// What the run command gives the user: the simulator in the background with its standard input
// closed, and its control lines through qsv-sim-ctl.
TEST(SimulatorProcessTest, ControlLinesReachItThroughItsControlSocketAsWellAsItsInput) {
    // The socket lies in a directory of its own, so that runs side by side do not meet on one
    // path.
    QTemporaryDir dir;
    const QString control = dir.filePath(QStringLiteral("qsv-sim.ctl"));
    SimulatorProcess sim;
    QString error;
    ASSERT_TRUE(sim.start({QStringLiteral("--control"), control}, &error)) << error.toStdString();
    QNetworkAccessManager nam;
    const QString primary = QStringLiteral("https://127.0.0.1:%1/").arg(sim.port());
    // Runs the control tool once, to its end, and returns its exit code with what it printed.
    // Arguments form a single control line; without them the tool takes its lines from the input.
    auto ctl = [&](const QStringList& arguments, const QByteArray& input = {}) {
        QProcess tool;
        tool.start(QStringLiteral(QSVSIM_CTL_EXECUTABLE), QStringList{QStringLiteral("--socket"), control} + arguments);
        tool.write(input);
        // Closing the channel gives the tool its end of input; without it, a tool reading lines
        // would go on waiting.
        tool.closeWriteChannel();
        support::FakeQsvServer::waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000);
        return QPair<int, QString>(tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()));
    };
    EXPECT_EQ(ctl({QStringLiteral("down"), QStringLiteral("primary")}), (QPair<int, QString>(0, QStringLiteral("ok\n"))));
    EXPECT_EQ(get(nam, primary + QStringLiteral("helloworld")).error, QNetworkReply::ConnectionRefusedError);
    // Lines from its own input, one answer each.
    const auto lines = ctl({}, "up primary\nevent missed\n");
    EXPECT_EQ(lines.first, 0);
    EXPECT_TRUE(lines.second.startsWith(QStringLiteral("ok\nok missed "))) << lines.second.toStdString();
    EXPECT_EQ(get(nam, primary + QStringLiteral("helloworld")).status, 200);
    // The exit code tells the outcomes apart: 0 when the lines were obeyed, 1 when the simulator
    // answered with an error, and 2, further down, when nobody is listening.
    EXPECT_EQ(ctl({QStringLiteral("nonsense")}).first, 1);
    // Whoever can open the socket can control the simulator, so others may neither read nor write
    // it and the group may not read it.
    EXPECT_EQ(QFile::permissions(control) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup), 0);

    // With no simulator there, it says so.
    sim.stop();
    EXPECT_EQ(ctl({QStringLiteral("status")}).first, 2);
}

// Covers a seed file that does not exist and an events value that is refused. The start fails as
// soon as the process has exited, without waiting out its time limit, and the error text is
// everything the program printed, including its standard error.
TEST(SimulatorProcessTest, ABadSeedOrPortStopsItWithTheReason) {
    for (const QStringList& args : {QStringList{QStringLiteral("--data"), QStringLiteral("/nonexistent/seed.json")},
                                    QStringList{QStringLiteral("--events"), QStringLiteral("soon:chat")}}) {
        SimulatorProcess sim;
        QString error;
        EXPECT_FALSE(sim.start(args, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("qsv-sim: "))) << error.toStdString();
    }
}

} // namespace
