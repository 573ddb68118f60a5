#include "Main.h"
#include "platform/ane/kit/EdsAddressBook.h"
#include "app/ClientLaunch.h"
#include "views/ConnectionHooks.h"
#include "logging/LogHelper.h"
#include "platform/runtime/ApplicationDescriptor.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Stage.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "views/NotificationViewNavigator.h"
#include "views/TrustCertificatePrompt.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {
// How long the exit handling may take before the process ends regardless.
constexpr int EXIT_DEADLINE_MILLISECONDS = 5000;

void reportFromNotify(std::exception_ptr error) {
    platform::NativeApplication::reportUncaughtError(QStringLiteral("QApplication.notify"), error);
}
} // namespace

// The client, started by the launcher on its application object once the launch image is on the
// screen (app/main.cpp).
extern "C" Q_DECL_EXPORT int dorvia_client_main(ClientLaunch* launch) {
    try {
        if (!launch || !QApplication::instance()) throw std::logic_error("dorvia_client_main: no application object");
        QApplication& app = *qApp;
        platform::ApplicationDescriptor::apply();
        if (launch->setUncaughtErrorHandler) launch->setUncaughtErrorHandler(&reportFromNotify);

        QCommandLineParser parser;
        parser.addHelpOption();
        const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                            QStringLiteral("Save a picture of the window to <file>."),
                                            QStringLiteral("file"));
        const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                           QStringLiteral("Close the client after <ms> milliseconds."),
                                           QStringLiteral("ms"));
        const QCommandLineOption locale(QStringLiteral("locale"),
                                        QStringLiteral("Use <language> (en-GB, en-US, es-MX, fr-CA, ...) in place of the system's first language."),
                                        QStringLiteral("language"));
        const QCommandLineOption screenshotTabs(QStringLiteral("screenshot-tabs"),
                                                QStringLiteral("With --screenshot, also save a picture of each tab's first screen."));
        // Read by the launcher; named here so that the client accepts them.
        const QCommandLineOption firstFrame(QStringLiteral("first-frame"),
                                            QStringLiteral("Save a picture of the first frame (the launch image) to <file>."),
                                            QStringLiteral("file"));
        const QCommandLineOption firstFrameLibraries(QStringLiteral("first-frame-libraries"),
                                                     QStringLiteral("List the shared libraries loaded at the first frame in <file>."),
                                                     QStringLiteral("file"));
        parser.addOption(screenshot);
        parser.addOption(screenshotTabs);
        parser.addOption(quitAfter);
        parser.addOption(locale);
        parser.addOption(firstFrame);
        parser.addOption(firstFrameLibraries);
        parser.process(app);
        if (parser.isSet(locale)) Main::setLanguageOverride(parser.value(locale));

        auto& runtime = platform::NativeApplication::nativeApplication();
        runtime.setExitDeadline(EXIT_DEADLINE_MILLISECONDS);
        runtime.listenForTerminationSignals();

        LogHelper::info(QStringLiteral("main: starting {0}"), QApplication::applicationName());
        // The phone's address book for the whole run, made before the screens that read it.
        platform::ane::kit::EdsAddressBook addressBook;
        platform::ane::kit::AddressBook::setCurrent(&addressBook);
        Main shell;
        ConnectionHooks::install(shell);
        QWidget* launchWindow = launch->launchWindow;
        // The client's window takes the launch window's place; the launch window goes once the
        // client's window is up.
        if (launchWindow && shell.window()) shell.window()->move(launchWindow->pos());
        shell.start(QApplication::arguments());
        if (launchWindow)
            platform::callLater(&app, [launchWindow] {
                launchWindow->hide();
                // Hidden is not gone: its window would stay on the display, unmapped, for the
                // whole run. The widget itself lives on in the launcher.
                if (QWindow* native = launchWindow->windowHandle()) native->destroy();
            });

        if (parser.isSet(quitAfter)) {
            const int ms = parser.value(quitAfter).toInt();
            const QString shotPath = parser.value(screenshot);
            const bool everyTab = parser.isSet(screenshotTabs);
            QTimer::singleShot(ms, &app, [&shell, &app, shotPath, everyTab] {
                if (!shotPath.isEmpty() && shell.window()) {
                    QDir().mkpath(QFileInfo(shotPath).absolutePath());
                    shell.window()->grab().save(shotPath);
                }
                if (!everyTab || shotPath.isEmpty() || !shell.window()) {
                    platform::NativeApplication::nativeApplication().exit(0);
                    return;
                }
                // Then each tab the user can pick, a moment after picking it, beside the first picture.
                static const QStringList names{QStringLiteral("homepage"), QStringLiteral("contacts"),
                                               QStringLiteral("history"), QStringLiteral("chat"),
                                               QStringLiteral("voicemail")};
                const QFileInfo first(shotPath);
                for (int i = 0; i < int(names.size()); ++i) {
                    QTimer::singleShot(i * 800, &app, [&shell, i] { shell.tabbedNavigator()->setSelectedIndex(i); });
                    QTimer::singleShot(i * 800 + 700, &app, [&shell, first, i] {
                        const QString path = first.absolutePath() + QLatin1Char('/') + first.completeBaseName() +
                                             QStringLiteral("-tab-") + names.at(i) + QStringLiteral(".png");
                        shell.window()->grab().save(path);
                    });
                }
                QTimer::singleShot(int(names.size()) * 800 + 100, &app,
                                   [] { platform::NativeApplication::nativeApplication().exit(0); });
            });
        }
        const int rc = QApplication::exec();
        LogHelper::info(QStringLiteral("main: exiting with {0}"), rc);
        return rc;
    } catch (const std::exception& e) {
        // Whatever went wrong, the OS gets an exit code.
        std::fprintf(stderr, "dorvia-mobile: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "dorvia-mobile: unknown failure\n");
        return 1;
    }
}
