/*
 * Scrolls a set of widgets by moving the one content widget that holds them. place() sets its size
 * and offset when an element is added, on updateDisplayList() and when the content's layout asks
 * for a new pass; scrolling alone only moves it.
 */
#include "platform/ui/Group.h"

#include "platform/ui/BoxLayout.h"
#include "platform/ui/VerticalLayout.h"

#include <QEvent>
#include <cmath>

namespace platform {

Group::Group(QWidget* parent) : Viewport(parent), _content(new UIComponent(this)) {
    _content->setObjectName(QStringLiteral("content"));
    new VerticalLayout(_content);
    _content->installEventFilter(this);
}

void Group::addElement(QWidget* widget) {
    if (auto* box = qobject_cast<BoxLayout*>(_content->layout()))
        box->insertWidget(-1, widget);
    else if (_content->layout())
        _content->layout()->addWidget(widget);
    else
        widget->setParent(_content);
    widget->show();
    place();
}

int Group::contentHeight() const {
    QLayout* l = _content->layout();
    if (!l) return _content->sizeHint().height();
    return l->hasHeightForWidth() ? l->heightForWidth(width()) : l->sizeHint().height();
}

void Group::place() {
    // Content shorter than the view is stretched to fill it: 300 in a height of 500 becomes 500.
    const int h = std::max(height(), contentHeight());
    _content->setGeometry(0, -static_cast<int>(std::lround(verticalScrollPosition())), width(), h);
    Q_EMIT contentHeightChanged();
}

bool Group::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _content && event->type() == QEvent::LayoutRequest) place();
    // False lets the content widget go on to handle the event itself.
    return false;
}

void Group::scrollPositionChanged() { _content->move(0, -static_cast<int>(std::lround(verticalScrollPosition()))); }

void Group::updateDisplayList(int, int) { place(); }

} // namespace platform
