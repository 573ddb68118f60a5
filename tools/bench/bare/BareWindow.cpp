// The bare Qt widget program the client's start is measured against: one window the client's
// size, shown, and its first frame saved to the file named last on the command line, as the
// client's --quit-after 0 --screenshot does. With --text the window also shows one line of text,
// which is what the font database costs a program on its first frame (for reference only: the
// targets are against the empty window). With --stay it stays on the screen until it is ended,
// for the benchmarks that watch a program at rest.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool withText = arguments.contains(QStringLiteral("--text"));
    const bool stay = arguments.contains(QStringLiteral("--stay"));
    const QString shot = arguments.size() > 1 && !arguments.last().startsWith(QStringLiteral("--")) ? arguments.last() : QString();
    QWidget window;
    window.resize(375, 667);
    if (withText) (new QLabel(QStringLiteral("Dorvia"), &window))->move(20, 20);
    window.show();
    if (!stay)
        QTimer::singleShot(0, &app, [&] {
            if (!shot.isEmpty()) window.grab().save(shot);
            QApplication::quit();
        });
    return QApplication::exec();
}
