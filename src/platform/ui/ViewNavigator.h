#pragma once

#include "platform/ui/UIComponent.h"
#include "platform/ui/ViewClass.h"
#include "platform/ui/ViewDescriptor.h"
#include "platform/ui/ViewReturnObject.h"
#include "platform/ui/ViewTransition.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>

namespace platform {

class ActionBar;
class Animation;
class View;

// A stack of screens with an action bar above the active one. The bottom of the stack is the
// first screen. Screens are made by the navigator from their ViewClass with the data and
// navigation context they were pushed with; only the screen on top exists. A covered screen is
// discarded and made again from its data when it is uncovered; a popped one is discarded.
//
// Navigation calls change the stack at once (navigationStack(), length(), topViewClass()) and
// show the result on the next turn, or at commitNow(): several calls in one turn make one change
// of screens, played with the transition of the last call, and the screens in between are never
// made. activeView() is the screen shown, which during that turn is still the previous one.
//
// The order of events, for the screen leaving (old) and the one arriving (new):
//   old "removing", old "viewDeactivate", new made, new "addedToStage", new "creationComplete",
//   [transition], old "removedFromStage" (then old is deleted on the next turn), new "viewActivate".
// A navigation committed while a transition plays ends that transition first.
//
// Transitions are animated with Animation (driven by platform::Timer), so under the virtual clock
// a transition ends when the clock has been advanced by its duration; transitionsEnabled(false)
// makes every transition complete at once.
//
// A navigator inside a TabbedViewNavigator is active only while its tab is selected; an inactive
// navigator keeps its stack but no screen. label, icon and badge are what its tab button shows.
class ViewNavigator : public UIComponent {
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QString iconSource READ iconSource WRITE setIconSource NOTIFY iconChanged)
    Q_PROPERTY(int badge READ badge WRITE setBadge NOTIFY badgeChanged)
    Q_PROPERTY(double transitionProgress READ transitionProgress WRITE setTransitionProgress)
public:
    explicit ViewNavigator(QWidget* parent = nullptr);
    ~ViewNavigator() override;

    // The screen the navigator starts with; when the stack is empty it becomes its bottom.
    void setFirstView(const ViewClass& viewClass, const QVariant& data = {});
    ViewClass firstView() const { return _firstView; }

    void pushView(const ViewClass& viewClass, const QVariant& data = {}, const QVariant& context = {},
                  const ViewTransition& transition = ViewTransition::forPush(1));
    void popView(const ViewTransition& transition = ViewTransition::forPop(1));
    void popToFirstView(const ViewTransition& transition = ViewTransition::forPop(1));
    void popAll(const ViewTransition& transition = ViewTransition::forPop(1));
    void replaceView(const ViewClass& viewClass, const QVariant& data = {}, const QVariant& context = {},
                     const ViewTransition& transition = ViewTransition::forPush(1));

    const QList<ViewDescriptor>& navigationStack() const { return _stack; }
    int length() const { return static_cast<int>(_stack.size()); }
    ViewClass topViewClass() const;  // null when the stack is empty
    View* activeView() const { return _current; }
    QVariant context() const;  // the top entry's navigation context
    // What the screen popped last returned, for the screen that came back beneath it; cleared
    // by the next navigation that pops nothing.
    ViewReturnObject poppedViewReturnedObject() const { return _returned; }

    ActionBar* actionBar() const { return _actionBar; }

    bool isActive() const { return _active; }
    void setActive(bool active);
    // Shows the pending navigation now instead of on the next turn.
    void commitNow();
    bool isTransitioning() const;
    void endTransition();  // jumps to the end of a running transition
    static bool transitionsEnabled();
    static void setTransitionsEnabled(bool enabled);

    QString label() const { return _label; }
    void setLabel(const QString& label);
    QString iconSource() const { return _iconSource; }
    void setIconSource(const QString& source);
    int badge() const { return _badge; }
    void setBadge(int badge);

    double transitionProgress() const { return _progress; }
    void setTransitionProgress(double progress);

    // Pops the active screen unless it handled the key itself; false on a first screen.
    bool handleBackKey() override;

    // Screens made by this navigator so far (for diagnostics and tests).
    int viewsCreated() const { return _viewsCreated; }

Q_SIGNALS:
    void labelChanged();
    void iconChanged();
    void badgeChanged();
    void activeViewChanged(View* view);  // the screen shown changed (before its activation)

protected:
    void updateDisplayList(int width, int height) override;
    // The navigator paints the backgroundColor its style declares, beneath its screen.
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleCommit(const ViewTransition& transition, const QString& action);
    void commit();
    void finishTransition(QPointer<View> old);
    void discard(View* view);
    void showViewInBar(View* view);
    void layoutChildren();
    QRect contentRect() const;
    QPixmap snapshot();

    QList<ViewDescriptor> _stack;
    ViewClass _firstView;
    QPointer<View> _current;
    ActionBar* _actionBar;
    ViewReturnObject _returned;
    bool _active = true;
    bool _pending = false;
    bool _scheduled = false;
    ViewTransition _pendingTransition;
    QString _pendingAction;
    QString _label;
    QString _iconSource;
    int _badge = 0;
    int _viewsCreated = 0;

    // The running transition: pictures of the navigator before and after, drawn by the layer.
    QWidget* _layer;
    QPixmap _fromShot;
    QPixmap _toShot;
    ViewTransition _playing;
    double _progress = 0;
    Animation* _animation = nullptr;
    QPointer<View> _leaving;
    friend class TransitionLayer;
};

} // namespace platform
