/*
 * Keeps a stack of screen descriptions and brings the one live screen into line with its top
 * entry. Navigation calls edit the stack at once but only schedule a commit, so several calls in
 * one turn end in a single change of screen. The commit retires the old screen, makes the new one
 * and either plays a transition between two pictures or finishes directly; finishTransition then
 * discards the old screen and activates the new one. An inactive navigator keeps its stack but
 * shows no screen.
 */
#include "platform/ui/ViewNavigator.h"

#include "platform/logging/Log.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ActionBar.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigatorEvent.h"

#include <QLayout>
#include <QPainter>

namespace platform {

namespace {
// Shared by all navigators: while false, commit replaces any requested transition with none.
bool g_transitionsEnabled = true;

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("platform.ui")); }

// What shows beneath widget where it paints nothing: the nearest opaque background declared
// by an ancestor (the stage at the latest).
QColor backdropOf(const QWidget* widget) {
    // The search starts at the parent, so the widget's own background never counts, and a
    // translucent one is passed over.
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        const auto* c = qobject_cast<const UIComponent*>(w);
        const QColor bg = c ? c->declaredBackground() : QColor();
        if (bg.isValid() && bg.alpha() == 255) return bg;
    }
    return Qt::white;
}
} // namespace

// Draws the two pictures of a transition over the navigator while it plays.
class TransitionLayer : public QWidget {
public:
    explicit TransitionLayer(ViewNavigator* navigator) : QWidget(navigator), _nav(navigator) {
        // Qt does not clear the area before painting such a widget, so paintEvent has to fill the
        // whole rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Where neither picture covers (a cover or uncover leaves none uncovered), the
        // navigator's own background shows, as it would without a transition.
        p.fillRect(rect(), backdropOf(_nav));
        const QColor own = _nav->declaredBackground();
        if (own.isValid()) p.fillRect(rect(), own);
        const ViewTransition& t = _nav->_playing;
        const double k = _nav->_progress;
        QPointF d;
        switch (t.direction) {
        case ViewTransition::Direction::Left: d = QPointF(-width(), 0); break;
        case ViewTransition::Direction::Right: d = QPointF(width(), 0); break;
        case ViewTransition::Direction::Up: d = QPointF(0, -height()); break;
        case ViewTransition::Direction::Down: d = QPointF(0, height()); break;
        }
        // Both pictures move by the same distance, so their edges stay together. Moving Left at
        // width 400 and progress 0.25, d is -400: the old picture is at -100 and the new one at
        // -400 * -0.75 = 300. Cover holds the old picture still, Uncover the new one.
        const QPointF fromAt = t.mode == ViewTransition::Mode::Cover ? QPointF() : d * k;
        const QPointF toAt = t.mode == ViewTransition::Mode::Uncover ? QPointF() : d * (k - 1);
        // The moving picture is drawn last when uncovering, so the old screen slides away above
        // the new one.
        if (t.mode == ViewTransition::Mode::Uncover) {
            p.drawPixmap(toAt, _nav->_toShot);
            p.drawPixmap(fromAt, _nav->_fromShot);
        } else {
            p.drawPixmap(fromAt, _nav->_fromShot);
            p.drawPixmap(toAt, _nav->_toShot);
        }
    }

private:
    ViewNavigator* _nav;
};

ViewNavigator::ViewNavigator(QWidget* parent)
    : UIComponent(parent), _actionBar(new ActionBar(this)), _layer(new TransitionLayer(this)) {
    _actionBar->setObjectName(QStringLiteral("actionBar"));
    _actionBar->hide();
    _layer->hide();
}

ViewNavigator::~ViewNavigator() {
    // Screens die with the navigator; they are not "removed" by a navigation.
    if (_animation) _animation->stop();
}

bool ViewNavigator::transitionsEnabled() { return g_transitionsEnabled; }
void ViewNavigator::setTransitionsEnabled(bool enabled) { g_transitionsEnabled = enabled; }

void ViewNavigator::setLabel(const QString& label) {
    if (label == _label) return;
    _label = label;
    Q_EMIT labelChanged();
}

void ViewNavigator::setIconSource(const QString& source) {
    if (source == _iconSource) return;
    _iconSource = source;
    Q_EMIT iconChanged();
}

void ViewNavigator::setBadge(int badge) {
    if (badge == _badge) return;
    _badge = badge;
    Q_EMIT badgeChanged();
}

// ---- the stack -------------------------------------------------------------------------------

void ViewNavigator::setFirstView(const ViewClass& viewClass, const QVariant& data) {
    _firstView = viewClass;
    if (_stack.isEmpty() && !viewClass.isNull()) {
        _stack.append({viewClass, data, QVariant(), nullptr});
        scheduleCommit(ViewTransition::none(), ViewNavigatorEvent::PUSH);
    }
}

// The entry starts without an instance; commit makes the screen only if the entry is still on top
// by then.
void ViewNavigator::pushView(const ViewClass& viewClass, const QVariant& data, const QVariant& context,
                             const ViewTransition& transition) {
    if (viewClass.isNull()) {
        log().error(QStringLiteral("ViewNavigator.pushView: no screen class"));
        return;
    }
    _stack.append({viewClass, data, context, nullptr});
    scheduleCommit(transition, ViewNavigatorEvent::PUSH);
}

// The last entry can be popped too, which leaves the navigator without a screen; handleBackKey
// stops short of that.
void ViewNavigator::popView(const ViewTransition& transition) {
    if (_stack.isEmpty()) return;
    _stack.removeLast();
    scheduleCommit(transition, ViewNavigatorEvent::POP);
}

void ViewNavigator::popToFirstView(const ViewTransition& transition) {
    if (_stack.size() <= 1) return;
    _stack.resize(1);
    scheduleCommit(transition, ViewNavigatorEvent::POP_TO_FIRST);
}

void ViewNavigator::popAll(const ViewTransition& transition) {
    if (_stack.isEmpty()) return;
    _stack.clear();
    scheduleCommit(transition, ViewNavigatorEvent::POP_ALL);
}

void ViewNavigator::replaceView(const ViewClass& viewClass, const QVariant& data, const QVariant& context,
                                const ViewTransition& transition) {
    if (viewClass.isNull()) {
        log().error(QStringLiteral("ViewNavigator.replaceView: no screen class"));
        return;
    }
    // On an empty stack this amounts to a push. Replacing a screen by its own class still makes a
    // new one, as the new entry has no instance.
    if (!_stack.isEmpty()) _stack.removeLast();
    _stack.append({viewClass, data, context, nullptr});
    scheduleCommit(transition, ViewNavigatorEvent::REPLACE);
}

ViewClass ViewNavigator::topViewClass() const { return _stack.isEmpty() ? ViewClass() : _stack.last().viewClass; }

QVariant ViewNavigator::context() const { return _stack.isEmpty() ? QVariant() : _stack.last().context; }

// ---- committing ------------------------------------------------------------------------------

void ViewNavigator::scheduleCommit(const ViewTransition& transition, const QString& action) {
    _pendingTransition = transition;
    _pendingAction = action;
    _pending = true;
    if (_scheduled) return;
    _scheduled = true;
    callLater(this, [this] {
        // Cleared before the commit, so that a listener navigating during it can schedule another.
        _scheduled = false;
        commit();
    });
}

// A commit already queued stays queued, but finds _pending false and does nothing.
void ViewNavigator::commitNow() { commit(); }

void ViewNavigator::setActive(bool active) {
    if (active == _active) return;
    // Set before endTransition(), so finishTransition sees the navigator inactive and does not
    // activate a screen that is about to go.
    _active = active;
    if (active) {
        scheduleCommit(ViewTransition::none(), ViewNavigatorEvent::PUSH);
        return;
    }
    endTransition();
    QPointer<View> view = _current;
    if (!view) return;
    view->setActive(false);
    // A listener of viewDeactivate may have deleted the screen.
    if (!view) return;
    for (ViewDescriptor& d : _stack)
        if (d.instance == view) {
            // Read after viewDeactivate, so what a listener stores in the data at that point is
            // kept for the next screen made from this entry.
            d.data = view->data();
            d.instance = nullptr;
        }
    view->parkContent();
    _current = nullptr;
    showViewInBar(nullptr);
    discard(view);
    // Whatever was pending is shown when the tab comes back.
    _pending = true;
}

void ViewNavigator::commit() {
    // While inactive, _pending stays set and the change waits for setActive(true).
    if (!_pending || !_active) return;
    _pending = false;
    // The pictures, progress and animation are single fields, so one transition has to be over
    // before another can use them.
    if (isTransitioning()) endTransition();
    const ViewTransition transition = g_transitionsEnabled ? _pendingTransition : ViewTransition::none();
    const QString action = _pendingAction;
    _pendingTransition = ViewTransition::none();

    ViewDescriptor* top = _stack.isEmpty() ? nullptr : &_stack.last();
    QPointer<View> old = _current;
    // The calls cancelled out, as when a push and a pop fall in one turn: the screen stays and
    // hears no events.
    if (top && old && top->instance == old) {
        layoutChildren();
        return;
    }
    if (!top && !old) return;

    // The first screen, an emptied stack and a navigator without a size change without a
    // transition.
    const bool animate = !transition.isNone() && old && top && width() > 0 && height() > 0;
    // Taken before the listeners run and before the action bar loses the old screen's widgets, so
    // it shows what the user last saw.
    if (animate) _fromShot = snapshot();

    bool popped = false;
    if (old) {
        old->dispatchEvent(ViewNavigatorEvent(ViewNavigatorEvent::REMOVING, action));
        // Each event can lead to the old screen's deletion, hence the repeated checks of the
        // QPointer.
        if (old) old->setActive(false);
    }
    if (old) {
        ViewDescriptor* kept = nullptr;
        for (ViewDescriptor& d : _stack)
            if (d.instance == old) kept = &d;
        // An entry still pointing at the old screen means it was covered and will be made again
        // from its data. With no such entry it was popped or replaced, and its return object is
        // collected.
        if (kept) {
            kept->data = old->data();
            kept->instance = nullptr;
        } else {
            popped = true;
            QVariant returned;
            guarded("View.createReturnObject", [&] { returned = old->createReturnObject(); });
            _returned = {returned, old->navigationContext()};
        }
        disconnect(old, nullptr, this, nullptr);
        old->parkContent();
    }
    // Clears an earlier result, so a screen that comes up after a push does not find a return
    // object left from a previous pop.
    if (!popped) _returned = {};

    // The listeners of the old screen may have navigated again; the stack then holds the newest wish.
    if (_pending) {
        _pending = false;
    }
    // Looked up again because a listener may have changed the stack, which can leave the earlier
    // pointer dangling.
    top = _stack.isEmpty() ? nullptr : &_stack.last();

    View* view = nullptr;
    if (top) {
        guarded("ViewNavigator.createView", [&] { view = top->viewClass.create(); });
        // The entry stays on the stack, but no screen is shown and the action bar is emptied.
        if (!view) log().error(QStringLiteral("ViewNavigator: cannot make the screen ") + top->viewClass.name());
    }
    _current = view;
    if (view) {
        ++_viewsCreated;
        view->_navigator = this;
        // Written straight to the fields, so dataChanged does not fire. The screen's constructor
        // has already run and cannot see these values.
        view->_context = top->context;
        view->_data = top->data;
        top->instance = view;
        // Connected before initialize(), so a title set while the screen builds its children
        // reaches the bar.
        connect(view, &View::titleChanged, this, [this, view] {
            if (_current == view) _actionBar->setTitle(view->title());
        });
        connect(view, &View::actionBarContentChanged, this, [this, view] {
            if (_current == view) showViewInBar(view);
        });
        connect(view, &View::actionBarVisibleChanged, this, [this] { layoutChildren(); });
        view->setParent(this);
        // contentRect() reads _current, which is already the new screen, so its own
        // actionBarVisible decides the size it is initialized at.
        view->setGeometry(contentRect());
        view->initialize();
        view->show();
        // A newly added child lies on top of its siblings, so the layer has to be raised again.
        _layer->raise();
    }
    showViewInBar(view);
    layoutChildren();
    Q_EMIT activeViewChanged(view);

    // Receivers of activeViewChanged may have navigated, so the screen is checked once more.
    if (animate && view && _current == view) {
        if (old) old->hide();
        layoutChildren();
        // Qt lays out lazily; activating the layout now puts the widgets in their final places
        // before the picture is taken.
        if (QLayout* l = view->layout()) l->activate();
        _toShot = snapshot();
        _playing = transition;
        _leaving = old;
        _progress = 0;
        _layer->setGeometry(rect());
        _layer->show();
        _layer->raise();
        _animation = new Animation(this, "transitionProgress", this);
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        _animation->setDuration(transition.duration);
        _animation->setEasingCurve(QEasingCurve::InOutQuad);
        // The old screen stays alive but hidden, and viewActivate waits, until the animation
        // finishes.
        connect(_animation, &Animation::finished, this, [this, old] { finishTransition(old); });
        _animation->start();
        return;
    }
    finishTransition(old);
}

// The common end of every commit that changes screens, with or without a transition.
void ViewNavigator::finishTransition(QPointer<View> old) {
    if (_animation) {
        // This runs from the animation's own finished signal, so the animation cannot be deleted
        // on the spot.
        _animation->deleteLater();
        _animation = nullptr;
    }
    _layer->hide();
    _fromShot = QPixmap();
    _toShot = QPixmap();
    _leaving = nullptr;
    if (old && old != _current) discard(old);
    if (_current && _active) _current->setActive(true);
}

QPixmap ViewNavigator::snapshot() {
    // The picture is what the screen shows: the navigator and its screen drawn over what lies
    // beneath them, never over the widget toolkit's default window colour.
    const qreal ratio = devicePixelRatioF();
    // Sized in physical pixels: 400 x 300 at ratio 2 gives an 800 x 600 pixmap, which still draws
    // as 400 x 300. The layer is hidden at this point, or it would be drawn into the picture.
    QPixmap shot(size() * ratio);
    shot.setDevicePixelRatio(ratio);
    shot.fill(backdropOf(this));
    render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

void ViewNavigator::paintEvent(QPaintEvent*) {
    const QColor c = declaredBackground();
    if (c.isValid()) QPainter(this).fillRect(rect(), c);
}

bool ViewNavigator::isTransitioning() const { return _animation && _animation->isRunning(); }

void ViewNavigator::endTransition() {
    if (isTransitioning()) _animation->end();
}

void ViewNavigator::setTransitionProgress(double progress) {
    _progress = progress;
    _layer->update();
}

void ViewNavigator::discard(View* view) {
    if (!view) return;
    view->hide();
    // The screen is gone for good: nothing it started may fire before it is deleted.
    for (Timer* t : view->findChildren<Timer*>()) t->stop();
    for (Animation* a : view->findChildren<Animation*>()) a->stop();
    disconnect(view, nullptr, this, nullptr);
    // Takes the screen out of the navigator at once. Deletion waits for the event loop, since one
    // of the screen's own handlers may have started the navigation and still be running.
    view->setParent(nullptr);
    view->deleteLater();
}

// ---- layout ----------------------------------------------------------------------------------

void ViewNavigator::showViewInBar(View* view) {
    if (!view) {
        _actionBar->setContent(nullptr, {}, {});
        _actionBar->setTitle(QString());
        return;
    }
    _actionBar->setTitle(view->title());
    _actionBar->setContent(view->titleContent(), view->navigationContent(), view->actionContent());
}

QRect ViewNavigator::contentRect() const {
    const bool bar = _current && _current->actionBarVisible();
    const int barH = bar ? _actionBar->sizeHint().height() : 0;
    // With a 48 pixel bar, a 400 x 600 navigator leaves 400 x 552 below it. A navigator lower than
    // its bar gives height 0, not a negative one.
    return QRect(0, barH, width(), std::max(0, height() - barH));
}

void ViewNavigator::layoutChildren() {
    const bool bar = _current && _current->actionBarVisible();
    _actionBar->setVisible(bar);
    if (bar) _actionBar->setGeometry(0, 0, width(), _actionBar->sizeHint().height());
    if (_current) _current->setGeometry(contentRect());
    _layer->setGeometry(rect());
}

void ViewNavigator::updateDisplayList(int, int) { layoutChildren(); }

bool ViewNavigator::handleBackKey() {
    if (!_current) return false;
    // The key acts on the settled screen. Ending a transition raises viewActivate, whose listeners
    // can change the current screen, so _current is tested again below.
    endTransition();
    bool handled = false;
    guarded("View.backKeyHandledByView", [&] { handled = _current && _current->backKeyHandledByView(); });
    if (handled) return true;
    if (length() > 1) {
        popView();
        return true;
    }
    // At the first screen the key is left to the caller.
    return false;
}

} // namespace platform
