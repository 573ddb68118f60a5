#pragma once

#include "platform/ui/UIComponent.h"

#include <QList>
#include <QPointer>
#include <QVariant>

namespace platform {

class ViewNavigator;

// A screen of a ViewNavigator: a title and the widgets its navigator's action bar shows for it
// (title content, navigation content on the left, action content on the right), whether the
// action bar and the tab bar are shown with it, its data and navigation context.
//
// A navigator makes the screen from its ViewClass, then sets navigator, context and data before
// the screen hears anything. Events on the screen, in order:
//   "addedToStage"                 put into the navigator (on a stage)
//   "creationComplete"             once, right after
//   "viewActivate"                 it became the navigator's active screen (after any transition)
//   "removing" (ViewNavigatorEvent) a navigation is about to take it off: popped, covered, replaced
//   "viewDeactivate"               it stopped being the active screen (also when its tab is left)
//   "removedFromStage"             taken out of the navigator, after any transition; the screen
//                                  is then discarded (deleted on the next turn, its timers stopped)
// Listeners run in registration order, so a base class that subscribes in its constructor hears
// each event before its subclasses do.
//
// A covered screen is discarded too: its navigator keeps its data (data() as the screen last
// held it) and makes a new screen from it when it comes back. A screen that keeps state across
// that should keep it in its data.
class View : public UIComponent {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool actionBarVisible READ actionBarVisible WRITE setActionBarVisible NOTIFY actionBarVisibleChanged)
    Q_PROPERTY(bool tabBarVisible READ tabBarVisible WRITE setTabBarVisible NOTIFY tabBarVisibleChanged)
public:
    static inline const QString VIEW_ACTIVATE = QStringLiteral("viewActivate");
    static inline const QString VIEW_DEACTIVATE = QStringLiteral("viewDeactivate");

    explicit View(QWidget* parent = nullptr);
    ~View() override;

    QString title() const { return _title; }
    void setTitle(const QString& title);
    // The action bar's widgets for this screen; the screen owns them (the previous ones are deleted).
    QWidget* titleContent() const { return _titleContent; }
    void setTitleContent(QWidget* content);
    QList<QWidget*> navigationContent() const;
    void setNavigationContent(const QList<QWidget*>& content);
    QList<QWidget*> actionContent() const;
    void setActionContent(const QList<QWidget*>& content);

    bool actionBarVisible() const { return _actionBarVisible; }
    void setActionBarVisible(bool visible);
    bool tabBarVisible() const { return _tabBarVisible; }
    void setTabBarVisible(bool visible);

    QVariant data() const { return _data; }
    void setData(const QVariant& data);
    QVariant navigationContext() const { return _context; }
    ViewNavigator* navigator() const;
    bool isActive() const { return _active; }

    // What the screen hands to the screen beneath when it is popped (ViewReturnObject).
    virtual QVariant createReturnObject() { return {}; }
    // True when the screen handled the back key itself, so its navigator does not pop it.
    virtual bool backKeyHandledByView() { return false; }

protected:
    // The screen paints the backgroundColor its style declares (at backgroundAlpha); with none
    // declared it lets what lies beneath show through.
    void paintEvent(QPaintEvent* event) override;

Q_SIGNALS:
    void titleChanged();
    void actionBarVisibleChanged();
    void tabBarVisibleChanged();
    void dataChanged();
    void actionBarContentChanged();  // title content, navigation or action content replaced

private:
    friend class ViewNavigator;
    void setActive(bool active);
    void parkContent();  // takes its action-bar widgets back, hidden
    static void replaceContent(QList<QPointer<QWidget>>& list, const QList<QWidget*>& content, View* owner);

    QString _title;
    QPointer<QWidget> _titleContent;
    QList<QPointer<QWidget>> _navigationContent;
    QList<QPointer<QWidget>> _actionContent;
    bool _actionBarVisible = true;
    bool _tabBarVisible = true;
    QVariant _data;
    QVariant _context;
    QPointer<ViewNavigator> _navigator;
    bool _active = false;
};

} // namespace platform
