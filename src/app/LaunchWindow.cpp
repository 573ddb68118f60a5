#include "app/LaunchWindow.h"

#include <QEventLoop>
#include <QPainter>
#include <QResource>
#include <QTimer>

namespace {
// The application's background colour, shown when the picture is missing.
constexpr QRgb BACKGROUND = 0x173158;
// The phone's design screen (750 x 1334) at the desktop's scale of 0.5, as the client's window.
constexpr int WIDTH = 375;
constexpr int HEIGHT = 667;
} // namespace

// A splash window: no title bar, whose text would have to come from the client's bundles.
LaunchWindow::LaunchWindow(const QString& picture) : QWidget(nullptr, Qt::SplashScreen) {
    // Raw pixels of the window's size, shown where they lie in the program's file; anything else
    // (a missing or compressed resource, another size) leaves the background colour.
    const QResource resource(picture);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        resource.size() == qint64(WIDTH) * HEIGHT * 4)
        _picture = QImage(resource.data(), WIDTH, HEIGHT, WIDTH * 4, QImage::Format_RGB32);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(WIDTH, HEIGHT);
}

bool LaunchWindow::waitForFirstFrame(int limitMilliseconds) {
    if (_painted) return true;
    // Start-up only: no loop runs yet, so this is the first loop of the process, not a nested one.
    QEventLoop loop;
    QTimer::singleShot(limitMilliseconds, &loop, &QEventLoop::quit);
    _waiting = &loop;
    loop.exec();
    _waiting = nullptr;
    return _painted;
}

void LaunchWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (_picture.isNull()) {
        painter.fillRect(rect(), QColor(BACKGROUND));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), _picture);
    }
    _painted = true;
    // The window system's buffer is handed over right after the paint, in the same delivery, so
    // the frame is out by the next turn of the loop.
    if (_waiting) QMetaObject::invokeMethod(_waiting, &QEventLoop::quit, Qt::QueuedConnection);
}
