/*
 * Keeps a screen's title, data and bar settings and signals changes to them, along with the
 * widgets it lends to the action bar. Those widgets change parents: they wait hidden under the
 * screen, may be shown elsewhere, and come back through parkContent when the screen is taken off.
 * They are held by QPointer, so one deleted elsewhere reads as null and is skipped.
 */
#include "platform/ui/View.h"

#include "platform/ui/ViewNavigator.h"

#include <QPainter>

namespace platform {

View::View(QWidget* parent) : UIComponent(parent) {}

View::~View() {
    // Widgets shown in the action bar are not our children at that moment.
    auto drop = [this](QWidget* w) {
        // A widget still parented to the screen is left to QWidget, which deletes its children
        // itself.
        if (w && w->parentWidget() != this) delete w;
    };
    drop(_titleContent);
    for (const auto& w : _navigationContent) drop(w);
    for (const auto& w : _actionContent) drop(w);
}

ViewNavigator* View::navigator() const { return _navigator; }

void View::setTitle(const QString& title) {
    if (title == _title) return;
    _title = title;
    Q_EMIT titleChanged();
}

void View::setTitleContent(QWidget* content) {
    if (content == _titleContent) return;
    delete _titleContent;
    _titleContent = content;
    if (content) {
        content->setParent(this);
        content->hide();
    }
    Q_EMIT actionBarContentChanged();
}

QList<QWidget*> View::navigationContent() const {
    QList<QWidget*> out;
    for (const auto& w : _navigationContent)
        if (w) out.append(w);
    return out;
}

QList<QWidget*> View::actionContent() const {
    QList<QWidget*> out;
    for (const auto& w : _actionContent)
        if (w) out.append(w);
    return out;
}

// A widget in both the old and the new list survives: going from {a, b} to {b, c} deletes only a.
// Null entries are dropped.
void View::replaceContent(QList<QPointer<QWidget>>& list, const QList<QWidget*>& content, View* owner) {
    for (const auto& w : list)
        if (w && !content.contains(w.data())) delete w;
    list.clear();
    for (QWidget* w : content) {
        if (!w) continue;
        list.append(w);
        w->setParent(owner);
        w->hide();
    }
}

void View::setNavigationContent(const QList<QWidget*>& content) {
    replaceContent(_navigationContent, content, this);
    Q_EMIT actionBarContentChanged();
}

void View::setActionContent(const QList<QWidget*>& content) {
    replaceContent(_actionContent, content, this);
    Q_EMIT actionBarContentChanged();
}

void View::parkContent() {
    auto park = [this](QWidget* w) {
        // A widget that never left the screen is skipped, so parking twice does no harm.
        if (!w || w->parentWidget() == this) return;
        w->hide();
        w->setParent(this);
    };
    park(_titleContent);
    for (const auto& w : _navigationContent) park(w);
    for (const auto& w : _actionContent) park(w);
}

void View::setActionBarVisible(bool visible) {
    if (visible == _actionBarVisible) return;
    _actionBarVisible = visible;
    Q_EMIT actionBarVisibleChanged();
}

void View::setTabBarVisible(bool visible) {
    if (visible == _tabBarVisible) return;
    _tabBarVisible = visible;
    Q_EMIT tabBarVisibleChanged();
}

void View::setData(const QVariant& data) {
    // Equal data is not filtered out, so dataChanged fires on each call.
    _data = data;
    Q_EMIT dataChanged();
}

void View::paintEvent(QPaintEvent*) {
    const QColor c = declaredBackground();
    if (c.isValid()) QPainter(this).fillRect(rect(), c);
}

void View::setActive(bool active) {
    if (active == _active) return;
    // The flag changes before the event goes out, so a listener asking isActive() gets the new
    // answer.
    _active = active;
    dispatchEvent(Event(active ? VIEW_ACTIVATE : VIEW_DEACTIVATE));
}

} // namespace platform
