#include "Main.h"
#include "logging/LogHelper.h"
#include "platform/runtime/GuardedApplication.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/ui/Stage.h"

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
        parser.addOption(screenshot);
        parser.addOption(quitAfter);
        parser.addOption(locale);
        parser.process(app);
        if (parser.isSet(locale)) Main::setLanguageOverride(parser.value(locale));

        auto& runtime = platform::NativeApplication::nativeApplication();
        runtime.setExitDeadline(EXIT_DEADLINE_MILLISECONDS);
        runtime.listenForTerminationSignals();

        LogHelper::info(QStringLiteral("main: starting {0}"), QApplication::applicationName());
        Main shell;
        shell.start(QApplication::arguments());

        if (parser.isSet(quitAfter)) {
            const int ms = parser.value(quitAfter).toInt();
            const QString shotPath = parser.value(screenshot);
            QTimer::singleShot(ms, &app, [&shell, shotPath] {
                if (!shotPath.isEmpty() && shell.window()) {
                    QDir().mkpath(QFileInfo(shotPath).absolutePath());
                    shell.window()->grab().save(shotPath);
                }
                platform::NativeApplication::nativeApplication().exit(0);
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
