// The program's entry: the launcher. It links only QtCore, QtGui and QtWidgets, puts the launch
// image on the screen, and only then loads the client library (everything else, with the
// libraries it needs) and hands over to it. A program's first frame waits for every library it
// links to be loaded, relocated and initialised, and for whatever it builds before showing; as one
// program, the client's first frame came three times as late as a bare Qt window's. The launch
// picture needs no fonts either: its text was drawn when the client was built.
#include "app/ClientLaunch.h"
#include "app/LaunchApplication.h"
#include "app/LaunchWindow.h"
#include "views/SplashScreen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <link.h>

namespace {

// On the desktop the window is the phone's design screen, 1334 design pixels high at the
// application's density of 320.
constexpr int DESIGN_DPI = 320;
constexpr int DESIGN_HEIGHT = 1334;
// How long the launch waits for the window system to show its first frame before it goes on.
constexpr int FIRST_FRAME_LIMIT_MILLISECONDS = 2000;

// The value of --name VALUE or --name=VALUE on the command line; empty when absent.
QString optionValue(const QStringList& arguments, const QString& name) {
    const QString flag = QStringLiteral("--") + name;
    for (int i = 1; i < int(arguments.size()); ++i) {
        const QString& a = arguments.at(i);
        if (a == flag && i + 1 < int(arguments.size())) return arguments.at(i + 1);
        if (a.startsWith(flag + QLatin1Char('='))) return a.mid(flag.size() + 1);
    }
    return {};
}

int addLibrary(dl_phdr_info* info, size_t, void* list) {
    if (info->dlpi_name && *info->dlpi_name) static_cast<QStringList*>(list)->append(QString::fromLocal8Bit(info->dlpi_name));
    return 0;
}

// The shared objects loaded into the process now, one path a line.
bool writeLoadedLibraries(const QString& path) {
    QStringList list;
    dl_iterate_phdr(&addLibrary, &list);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(list.join(QLatin1Char('\n')).toLocal8Bit() + '\n') > 0;
}

// The launch picture rendered from the launch image the platform would pick here.
QString launchPicture() {
    const QString image = SplashScreen::imageFor(QStringLiteral("portrait"), DESIGN_DPI, DESIGN_HEIGHT);
    return QStringLiteral(":/launch/") + QFileInfo(image).completeBaseName() + QStringLiteral(".rgb32");
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        LaunchApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("dorvia-mobile"));
        QApplication::setOrganizationName(QStringLiteral("Brask"));
        // The window's close runs the client's exit handling first; the runtime ends the loop after it.
        QApplication::setQuitOnLastWindowClosed(false);
        const QStringList arguments = QApplication::arguments();

        LaunchWindow window(launchPicture());
        window.show();
        window.waitForFirstFrame(FIRST_FRAME_LIMIT_MILLISECONDS);
        // Listed before the picture is saved: saving may load image-format plug-ins.
        const QString librariesFile = optionValue(arguments, QStringLiteral("first-frame-libraries"));
        if (!librariesFile.isEmpty() && !writeLoadedLibraries(librariesFile))
            std::fprintf(stderr, "dorvia-mobile: cannot list the loaded libraries\n");
        const QString frameShot = optionValue(arguments, QStringLiteral("first-frame"));
        if (!frameShot.isEmpty()) {
            QDir().mkpath(QFileInfo(frameShot).absolutePath());
            if (!window.grab().save(frameShot)) std::fprintf(stderr, "dorvia-mobile: cannot save the first frame\n");
        }

        // Never unloaded: the client's code runs until the process ends, its static objects included.
        QLibrary client(QApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(CLIENT_LIBRARY_FILE));
        const auto entry = reinterpret_cast<ClientEntry>(client.resolve(CLIENT_ENTRY_NAME));
        if (!entry) {
            std::fprintf(stderr, "dorvia-mobile: cannot load the client: %s\n", qPrintable(client.errorString()));
            return 1;
        }
        ClientLaunch launch;
        launch.launchWindow = &window;
        launch.setUncaughtErrorHandler = &LaunchApplication::setUncaughtErrorHandler;
        return entry(&launch);
    } catch (const std::exception& e) {
        // Whatever went wrong, the OS gets an exit code.
        std::fprintf(stderr, "dorvia-mobile: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "dorvia-mobile: unknown failure\n");
        return 1;
    }
}
