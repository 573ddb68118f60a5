#pragma once

#include <QImage>
#include <QWidget>

class QEventLoop;

// The first window of the process: the launch image, drawn from a picture rendered when the
// client was built, so that the first frame needs neither the SVG renderer nor the font database.
class LaunchWindow : public QWidget {
public:
    // picture: the resource path of the launch picture in raw pixels (launch-image-renderer).
    explicit LaunchWindow(const QString& picture);

    // Runs the events of the launch until the window's first frame has been drawn and handed
    // to the window system, or until limitMilliseconds have passed (a window the system never
    // exposes must not hold up the client). True when the frame was drawn.
    bool waitForFirstFrame(int limitMilliseconds);

    bool painted() const { return _painted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _picture;
    bool _painted = false;
    QEventLoop* _waiting = nullptr;
};
