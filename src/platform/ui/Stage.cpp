/*
 * Watches the application's key and mouse input and raises it as stage events before the widgets
 * inside handle it, while stacking the content below and the open popups above. eventFilter()
 * passes over events from outside the stage and repeats caused by propagation, then sends keys to
 * handleKey() and raises MOUSE_DOWN and CLICK from left-button presses and releases. The list of
 * open popups is kept in opening order, bottom first, each with its optional mask.
 */
#include "platform/ui/Stage.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/KeyboardEvent.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/PopUp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

namespace platform {

Stage::Stage(QWidget* parent) : UIComponent(parent) {
    _onStage = true;
    resize(DesignMetrics::phoneSize());
    // A filter on the application also sees events sent to descendant widgets, which a filter on
    // the stage alone would not.
    qApp->installEventFilter(this);
}

Stage::~Stage() {
    qApp->removeEventFilter(this);
    // Popups are our children, but they unregister from us as they go: let them do it while this
    // stage is still whole, rather than from QWidget's teardown of an already destroyed Stage.
    while (!_open.isEmpty()) {
        QPointer<PopUp> top = _open.last().popUp;
        if (top) {
            delete top.data();
        }
        // Once deleted, top reads null and matches an entry whose popup is gone but still listed;
        // without this removal the loop would not end.
        if (!_open.isEmpty() && _open.last().popUp == top) _open.removeLast();
    }
}

Stage* Stage::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* s = qobject_cast<const Stage*>(w)) return const_cast<Stage*>(s);
    return nullptr;
}

void Stage::setContent(QWidget* content) {
    // Setting the same widget again must stop here, or it would be hidden and deleted while still
    // in use.
    if (content == _content) return;
    // The old content may be the one calling us.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _content = content;
    if (!_content) return;
    _content->setParent(this);
    _content->setGeometry(rect());
    _content->show();
    // A new child starts on top of its siblings, so the content is sent below popups that are
    // already open.
    _content->lower();
}

void Stage::updateDisplayList(int width, int height) {
    if (_content) _content->setGeometry(0, 0, width, height);
    for (const Open& o : _open)
        if (o.mask) o.mask->setGeometry(0, 0, width, height);
}

void Stage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), styleColor(QStringLiteral("backgroundColor"), Qt::white));
}

QList<PopUp*> Stage::popUps() const {
    QList<PopUp*> out;
    for (const Open& o : _open)
        if (o.popUp) out.append(o.popUp);
    return out;
}

PopUp* Stage::topPopUp() const {
    // A popup that is closing no longer answers for the top.
    for (auto it = _open.crbegin(); it != _open.crend(); ++it)
        if (it->popUp && !it->popUp->isClosing()) return it->popUp;
    return nullptr;
}

void Stage::addPopUp(PopUp* popUp, QWidget* mask) {
    if (mask) {
        mask->setParent(this);
        mask->setGeometry(rect());
        mask->show();
        // Raised before the popup, the mask covers what was opened earlier but stays under its own
        // popup.
        mask->raise();
    }
    popUp->setParent(this);
    popUp->show();
    popUp->raise();
    _open.append({popUp, mask});
}

void Stage::removePopUp(PopUp* popUp) {
    for (int i = 0; i < _open.size(); ++i) {
        if (_open[i].popUp != popUp) continue;
        if (_open[i].mask) {
            // deleteLater() waits for the event loop, so hiding makes the mask vanish at once.
            _open[i].mask->hide();
            _open[i].mask->deleteLater();
        }
        _open.removeAt(i);
        break;
    }
    // The QPointer of a destroyed popup reads null; such entries are dropped along the way.
    _open.removeIf([](const Open& o) { return !o.popUp; });
}

int Stage::softKeyboardHeight() const {
    QInputMethod* im = QGuiApplication::inputMethod();
    if (!im || !im->isVisible()) return 0;
    return static_cast<int>(im->keyboardRectangle().height());
}

bool Stage::owns(const QObject* watched) const {
    if (!watched->isWidgetType()) return false;
    const auto* w = static_cast<const QWidget*>(watched);
    // isAncestorOf() stops at window borders, so a dialog with its own window is outside the stage
    // even when parented to it.
    return w == this || isAncestorOf(w);
}

bool Stage::dispatchBackKey() {
    KeyboardEvent e(KeyboardEvent::KEY_DOWN, KeyboardEvent::BACK);
    dispatchEvent(e);
    if (e.isDefaultPrevented()) return true;
    // Stays false when the content is no UIComponent, which leads to exitRequested().
    bool handled = false;
    if (auto* c = qobject_cast<UIComponent*>(_content.data()))
        guarded("Stage.backKey", [&] { handled = c->handleBackKey(); });
    if (!handled) Q_EMIT exitRequested();
    return handled;
}

bool Stage::handleKey(QKeyEvent* event) {
    const int key = event->key();
    const bool back = key == Qt::Key_Back || key == Qt::Key_Escape ||
                      (key == Qt::Key_Left && (event->modifiers() & Qt::AltModifier));
    if (back) {
        dispatchBackKey();
        return true;  // the back key never reaches the focused widget
    }
    KeyboardEvent e(KeyboardEvent::KEY_DOWN, key, event->modifiers());
    dispatchEvent(e);
    return e.isDefaultPrevented();
}

bool Stage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    if (!owns(watched)) return false;
    // Qt offers an event that the receiver ignored to its parent, through this filter again.
    // A key event travels as the same object; a mouse event is copied for each parent, with the
    // same time and place.
    const auto* input = static_cast<const QInputEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    const bool mouse = type != QEvent::KeyPress;
    const QPointF global = mouse ? static_cast<const QMouseEvent*>(event)->globalPosition() : QPointF();
    // A press on a label inside a button arrives for the label and then, if ignored, for the
    // button: same type, time and place, and the button is the last receiver's parent, so it
    // counts as propagated.
    const bool propagated = type == _lastType && input->timestamp() == _lastTimestamp && _lastReceiver &&
                            _lastReceiver->parentWidget() == widget &&
                            (mouse ? global == _lastGlobal : event == _lastEvent);
    // Recorded for propagated events too, so that the next parent up is compared with this widget.
    _lastEvent = event;
    _lastTimestamp = input->timestamp();
    _lastType = type;
    _lastReceiver = widget;
    _lastGlobal = global;
    if (propagated) return false;

    bool eaten = false;
    guarded("Stage.eventFilter", [&] {
        if (type == QEvent::KeyPress) {
            eaten = handleKey(static_cast<QKeyEvent*>(event));
            return;
        }
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) return;
        auto* target = static_cast<QWidget*>(watched);
        const QPoint global = me->globalPosition().toPoint();
        const QPoint stagePos = mapFromGlobal(global);
        // Qt reports the second press of a quick pair as a double click; without it the second
        // release would have no press to match.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            _pressTarget = target;
            _pressGlobal = global;
            dispatchEvent(MouseEvent(MouseEvent::MOUSE_DOWN, stagePos, target));
        } else {
            const int slop = QGuiApplication::styleHints()->startDragDistance();
            // With a drag distance of 10, a press at (100, 100) released at (104, 103) has moved 4
            // + 3 = 7 and is a tap; released at (108, 105) it has moved 13 and is not.
            const bool tap = _pressTarget && (global - _pressGlobal).manhattanLength() <= slop;
            QWidget* pressed = _pressTarget;
            _pressTarget = nullptr;
            if (tap) dispatchEvent(MouseEvent(MouseEvent::CLICK, stagePos, pressed));
        }
    });
    // Only handleKey() sets eaten, so mouse events go on to their widget.
    return eaten;
}

} // namespace platform
