#pragma once

#include "platform/events/Event.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace platform {

// A press, a release or a tap. The Stage raises "mouseDown" and "click" for every press and tap
// inside it (stagePos in the stage's coordinates, target the widget pressed); a Button raises
// "click" on itself.
class MouseEvent : public Event {
public:
    static inline const QString MOUSE_DOWN = QStringLiteral("mouseDown");
    static inline const QString MOUSE_UP = QStringLiteral("mouseUp");
    static inline const QString CLICK = QStringLiteral("click");

    MouseEvent(QString type, QPoint stagePos, QWidget* target)
        : Event(std::move(type)), _stagePos(stagePos), _target(target) {}

    QPoint stagePos() const { return _stagePos; }
    QWidget* target() const { return _target; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<MouseEvent>(*this); }

private:
    QPoint _stagePos;
    QPointer<QWidget> _target;
};

} // namespace platform
