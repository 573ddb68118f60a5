#include "Main.h"
#include "views/ConnectionHooks.h"
#include "logging/LogHelper.h"
#include "platform/runtime/GuardedApplication.h"
#include "platform/runtime/NativeApplication.h"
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
#include <cstdio>
#include <exception>

namespace {
// How long the exit handling may take before the process ends regardless.
constexpr int EXIT_DEADLINE_MILLISECONDS = 5000;
}

int main(int argc, char* argv[]) {
    try {
        platform::GuardedApplication<QApplication> app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("dorvia-mobile"));
        QApplication::setOrganizationName(QStringLiteral("Brask"));
        // The window's close runs the exit handling first; the runtime ends the loop after it.
        QApplication::setQuitOnLastWindowClosed(false);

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
        parser.addOption(screenshot);
        parser.addOption(screenshotTabs);
        parser.addOption(quitAfter);
        parser.addOption(locale);
        parser.process(app);
        if (parser.isSet(locale)) Main::setLanguageOverride(parser.value(locale));

        auto& runtime = platform::NativeApplication::nativeApplication();
        runtime.setExitDeadline(EXIT_DEADLINE_MILLISECONDS);
        runtime.listenForTerminationSignals();

        LogHelper::info(QStringLiteral("main: starting {0}"), QApplication::applicationName());
        Main shell;
        ConnectionHooks::install(shell);
        shell.start(QApplication::arguments());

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
