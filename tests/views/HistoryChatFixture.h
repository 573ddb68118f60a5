#pragma once

#include "ShellFixture.h"

#include "Cache.h"
#include "NotificationHandler.h"
#include "Preferences.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "httpProxy/HttpProxy.h"
#include "platform/net/HttpService.h"
#include "platform/ui/ViewNavigator.h"
#include "support/FakeQsvServer.h"
#include "views/BaseView.h"
#include "views/ConnectionHooks.h"

#include <QJsonDocument>
#include <QJsonObject>

// The shell signed in to the in-process simulator: a session and the company's user, the push
// handler's hooks installed as the application installs them, screens changing without
// transitions. Real time, since the replies travel over real sockets.
class HistoryChatFixture : public ShellFixture {
protected:
    void SetUp() override {
        platform::Clock::useReal();
        WCF::resetInstance();
        NotificationHandler::resetInstance();
        Cache::Instance().ClearCache();
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        ASSERT_NE(server.start(), 0);
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QStringLiteral("127.0.0.1");
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server.port());
        platform::ViewNavigator::setTransitionsEnabled(false);
        ShellFixture::SetUp();
        ConnectionHooks::install(*main);
        signIn();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        platform::ViewNavigator::setTransitionsEnabled(true);
        WCF::resetInstance();
        NotificationHandler::resetInstance();
        // The HTTPS proxy's transport goes while the application and its event loop still live;
        // left to the process's exit, what it hands to deleteLater is never deleted.
        HttpProxy::resetInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Cache::Instance().ClearCache();
        User::setCurrentUser(nullptr);
        UserCredentials::forget();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
    }

    // A session made as the client makes one, and the company's user as the current user.
    void signIn() {
        if (UserCredentials::Current().QsvUsername.isEmpty()) {
            UserCredentials::Current().QsvUsername = QStringLiteral("alex.example");
            UserCredentials::Current().QsvPassword = QStringLiteral("secret");
        }
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        ASSERT_TRUE(waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); })) << traffic();
        User::setCurrentUser(User::FromJSON(QString::fromUtf8(QJsonDocument(server.company().userRecord()).toJson())));
        settle();
    }
    QString userId() const { return User::CurrentUser() ? User::CurrentUser()->ID() : QString(); }

    static bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
        return support::FakeQsvServer::waitUntil([&] {
            settle();
            return done();
        }, ms);
    }
    // Lets what is in flight land: waits a short real time for nothing.
    static void drain(int ms = 300) {
        support::FakeQsvServer::waitUntil([] {
            settle();
            return false;
        }, ms);
    }
    // Requests so far by verb (after any method override) and a part of the path.
    int requestsOf(const QString& method, const QString& pathPart) const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.verb == method && r.path.contains(pathPart)) ++n;
        return n;
    }
    QList<support::RecordedRequest> requestsTo(const QString& method, const QString& pathPart) const {
        QList<support::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.verb == method && r.path.contains(pathPart)) out << r;
        return out;
    }
    // The requests so far, one a line, for a failure's message.
    std::string traffic() const {
        QStringList lines;
        for (const auto& r : server.requests()) lines << r.verb + QLatin1Char(' ') + r.target;
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    // What the simulator answers a GET, asked directly (not through the client).
    QByteArray ask(const QString& path, const QList<QPair<QString, QString>>& query = {}) {
        qsvsim::RecordedRequest q;
        q.method = q.verb = QStringLiteral("GET");
        q.path = path;
        q.query = query;
        q.target = path;
        for (qsizetype i = 0; i < query.size(); ++i)
            q.target += (i ? QStringLiteral("&") : QStringLiteral("?")) + query[i].first + QLatin1Char('=') + query[i].second;
        return server.company().answer(q).body;
    }
    template <class T>
    T* activeAs() const {
        return qobject_cast<T*>(active());
    }

    support::FakeQsvServer server;
};
