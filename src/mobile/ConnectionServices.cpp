/*
 * Joins otherwise separate services by storing callbacks in WCF's hook table and in the developer
 * reset; the callbacks run when those owners call them. The reachability probe and the start-up
 * host choice share one helper and differ in timeout and in whether the first success ends the
 * test. The heap-allocated test is released from its own completion listener.
 */
#include "ConnectionServices.h"

#include "DeveloperReset.h"
#include "NotificationHandler.h"
#include "Preferences.h"
#include "QSVServiceMonitor.h"
#include "SocketTest.h"
#include "WCF.h"
#include "dto/ClientSession.h"
#include "httpProxy/AndroidHttpService.h"
#include "logging/LogHelper.h"
#include "platform/events/Event.h"

#include <exception>

namespace {

// Runs a SocketTest and hands its outcome over once; the test goes on a later turn.
void runSocketTest(int timeout, bool firstSuccess, std::function<void(SocketTest&)> completed) {
    auto* test = new SocketTest(timeout);
    test->returnOnFirstSuccess = firstSuccess;
    test->addEventListener(SocketTest::COMPLETED, [test, completed](platform::Event&) {
        test->removeEventListeners(SocketTest::COMPLETED, nullptr);
        completed(*test);
        // Deletion is deferred because this listener runs inside the test's own event dispatch;
        // deleting the object here would destroy it while it is still dispatching.
        test->deleteLater();  // the other attempt may still be finishing; it reports nothing more
    });
    try {
        test->start();
    } catch (const std::exception& ex) {
        LogHelper::error(QStringLiteral("ConnectionServices: the connect test could not start - {0}"), QString::fromUtf8(ex.what()));
        delete test;
    }
}

} // namespace

void ConnectionServices::install() {
    WCF::Hooks& hooks = WCF::hooks();
    hooks.createMonitor = [](int identifier, const QString& url, IQSVServiceMonitorDelegate* delegate) {
        auto monitor = std::make_shared<QSVServiceMonitor>(identifier, url, delegate);
        try {
            monitor->start();
        } catch (const std::exception& ex) {
            LogHelper::error(QStringLiteral("ConnectionServices: monitor {0} could not start - {1}"), identifier,
                             QString::fromUtf8(ex.what()));
        }
        // A monitor whose start threw is returned as well, so the caller gets an object in both
        // cases.
        return monitor;
    };
    hooks.startReachabilityProbe = [](std::function<void(bool)> completed) {
        runSocketTest(-1, false, [completed](SocketTest& test) { completed(test.success); });
    };
    hooks.sessionToPushHandler = [](const QString& gcmProjectId, ClientSession& session) {
        NotificationHandler& handler = NotificationHandler::Instance();
        // The override goes in first so that it is already in place when initialise runs.
        handler.updateProjectIdOverride(gcmProjectId);
        handler.initialise(&session);
    };
    // Registered by name, so a repeated install replaces this step instead of adding a second one.
    DeveloperReset::setClearHook(QStringLiteral("the trusted certificates"), [] { AndroidHttpService::forgetCertificateExceptions(); });
}

void ConnectionServices::pickStartupHost(std::function<void(const QString& host)> completed) {
    runSocketTest(1000, true, [completed](SocketTest& test) {
        // The fallback is read when the test ends, not when it starts, so it reflects the Host
        // configured at that moment.
        completed(test.success ? test.connectedHost
                               : Preferences::GetCurrentPreferences(QStringLiteral("ConnectionServices.pickStartupHost")).Host);
    });
}
