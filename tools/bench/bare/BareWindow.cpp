// The bare Qt widget program the client's start is measured against: one window the client's
// size, shown, and its first frame saved to the file named on the command line, as the client's
// --quit-after 0 --screenshot does.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString shot = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QWidget window;
    window.resize(375, 667);
    window.show();
    QTimer::singleShot(0, &app, [&] {
        if (!shot.isEmpty()) window.grab().save(shot);
        QApplication::quit();
    });
    return QApplication::exec();
}
