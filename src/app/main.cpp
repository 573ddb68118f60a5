#include "Main.h"
#include "logging/LogHelper.h"
#include "platform/ui/Stage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvia-mobile"));
    QApplication::setOrganizationName(QStringLiteral("Brask"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window to <file>."),
                                        QStringLiteral("file"));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                       QStringLiteral("Close the client after <ms> milliseconds."),
                                       QStringLiteral("ms"));
    parser.addOption(screenshot);
    parser.addOption(quitAfter);
    parser.process(app);

    LogHelper::info(QStringLiteral("main: starting {0}"), QApplication::applicationName());
    Main shell;
    shell.show();

    if (parser.isSet(quitAfter)) {
        const int ms = parser.value(quitAfter).toInt();
        const QString shotPath = parser.value(screenshot);
        QTimer::singleShot(ms, &app, [&shell, shotPath] {
            if (!shotPath.isEmpty() && shell.window()) {
                QDir().mkpath(QFileInfo(shotPath).absolutePath());
                shell.window()->grab().save(shotPath);
            }
            QApplication::quit();
        });
    }
    const int rc = QApplication::exec();
    LogHelper::info(QStringLiteral("main: exiting with {0}"), rc);
    return rc;
}
