#pragma once

#include "platform/ui/UIComponent.h"

#include <QPointer>

class QScroller;

namespace platform {

class Viewport;

// Kinetic vertical scrolling of one Viewport with QScroller: the content follows a finger (the
// left mouse button on the desktop), keeps moving after a flick, can be pulled past either end
// even when it is shorter than the scroller, and springs back. The wheel scrolls too.
//
// Events: "touchInteractionStart" when a drag begins, "touchInteractionEnd" when the finger is
// lifted after a drag (wherever it is lifted).
class Scroller : public UIComponent {
    Q_OBJECT
public:
    static inline const QString TOUCH_INTERACTION_START = QStringLiteral("touchInteractionStart");
    static inline const QString TOUCH_INTERACTION_END = QStringLiteral("touchInteractionEnd");

    explicit Scroller(QWidget* parent = nullptr);
    ~Scroller() override;

    void setViewport(Viewport* viewport);  // takes ownership
    Viewport* viewport() const { return _viewport; }

    bool isDragging() const { return _dragging; }
    // Stops the kinetic scroll or spring-back and every Animation on the viewport; the content
    // stays where it is.
    void stopAnimations();
    // Scrolls to a position at once (stopping what moves it).
    void scrollTo(double position);
    // Brings the content back within its range if it is pulled past an end.
    void settle();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateDisplayList(int width, int height) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onStateChanged(int state);

    QPointer<Viewport> _viewport;
    QScroller* _scroller = nullptr;
    bool _dragging = false;
    quint64 _lastTimestamp = 0;
    int _lastType = 0;
    QPointF _lastGlobal;
};

} // namespace platform
