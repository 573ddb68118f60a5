/*
 * Places widgets in one row or column, with the arithmetic written once in terms of a main
 * direction, along the row, and a cross direction. setGeometry() does the work: it picks the
 * participating items, gives those without a percent their hinted size, shares the remaining room
 * among the percent items, and then places them one after another. sizeHint() applies the same
 * participation rule and size limits, but counts a percent item at its hinted size. The setters
 * call invalidate() so that Qt lays the row out again.
 */
#include "platform/ui/BoxLayout.h"

#include "platform/ui/LayoutPass.h"
#include "platform/ui/UIComponent.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform {

BoxLayout::BoxLayout(Direction direction, QWidget* parent) : QLayout(parent), _direction(direction) {
    // Keeps Qt from imposing the layout's sizes on the widget. Qt's own margins and spacing are
    // zeroed because this class keeps its own paddings and gap.
    setSizeConstraint(QLayout::SetNoConstraint);
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// The layout owns its items, but deleting a QWidgetItem leaves its widget alive.
BoxLayout::~BoxLayout() {
    while (!_items.isEmpty()) delete _items.takeLast();
}

void BoxLayout::setGap(int gap) {
    _gap = gap;
    invalidate();
}

void BoxLayout::setPaddings(int left, int top, int right, int bottom) {
    _pl = left;
    _pt = top;
    _pr = right;
    _pb = bottom;
    invalidate();
}

void BoxLayout::setCrossAlign(Align align) {
    _cross = align;
    invalidate();
}

void BoxLayout::setMainAlign(Align align) {
    _main = align;
    invalidate();
}

void BoxLayout::addItem(QLayoutItem* item) {
    _items.append(item);
    invalidate();
}

void BoxLayout::insertWidget(int index, QWidget* widget) {
    // Gives the widget the layout's parent widget as its parent, which QLayout expects of a layout
    // that adds widgets itself.
    addChildWidget(widget);
    // An index out of range, such as -1, appends.
    const int at = index < 0 || index > count() ? count() : index;
    _items.insert(at, new QWidgetItem(widget));
    invalidate();
}

// Qt walks a layout by raising the index until this returns null, so an index past the end must be
// answered and not asserted.
QLayoutItem* BoxLayout::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

// Ownership of the item passes to the caller.
QLayoutItem* BoxLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) return nullptr;
    QLayoutItem* item = _items.takeAt(index);
    invalidate();
    return item;
}

void BoxLayout::invalidate() { QLayout::invalidate(); }

bool BoxLayout::participates(QLayoutItem* item) const {
    if (QWidget* w = item->widget()) {
        // isHidden() is true only for a widget explicitly hidden, so children of a window not yet
        // shown still get their places; a test of isVisible() would leave them out.
        if (w->isHidden()) return false;
        if (auto* c = qobject_cast<UIComponent*>(w)) return c->includeInLayout();
        return true;
    }
    return !item->isEmpty();
}

// Returns the item's claim on the shared room, with 0 meaning that it takes its hinted size. A
// plain widget that expands counts as 100, while a UIComponent shares only through its percent
// size.
double BoxLayout::percentMain(QLayoutItem* item) const {
    QWidget* w = item->widget();
    if (auto* c = qobject_cast<UIComponent*>(w)) {
        const double p = _direction == Direction::Horizontal ? c->percentWidth() : c->percentHeight();
        if (p > 0) return p;
    }
    const Qt::Orientation o = _direction == Direction::Horizontal ? Qt::Horizontal : Qt::Vertical;
    if (w && (item->expandingDirections() & o) && !qobject_cast<UIComponent*>(w)) return 100;
    return 0;
}

double BoxLayout::percentCross(QLayoutItem* item) const {
    if (auto* c = qobject_cast<UIComponent*>(item->widget())) {
        const double p = _direction == Direction::Horizontal ? c->percentHeight() : c->percentWidth();
        if (p > 0) return p;
    }
    return 0;
}

QSize BoxLayout::sizeHint() const {
    int main = 0, cross = 0, n = 0;
    for (QLayoutItem* item : _items) {
        if (!participates(item)) continue;
        const QSize s = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
        main += mainOf(s);
        cross = std::max(cross, crossOf(s));
        ++n;
    }
    if (n > 1) main += _gap * (n - 1);
    return _direction == Direction::Horizontal ? QSize(main + _pl + _pr, cross + _pt + _pb)
                                               : QSize(cross + _pl + _pr, main + _pt + _pb);
}

// Only the paddings count, so the children's minimum sizes do not keep the parent from shrinking.
QSize BoxLayout::minimumSize() const { return QSize(_pl + _pr, _pt + _pb); }

Qt::Orientations BoxLayout::expandingDirections() const { return {}; }

void BoxLayout::setGeometry(const QRect& rect) {
    const LayoutPass pass;
    QLayout::setGeometry(rect);
    const QRect inner = rect.adjusted(_pl, _pt, -_pr, -_pb);
    const bool horizontal = _direction == Direction::Horizontal;
    // Paddings larger than the rectangle would make the room negative, hence the floor at zero.
    const int availMain = std::max(0, horizontal ? inner.width() : inner.height());
    const int availCross = std::max(0, horizontal ? inner.height() : inner.width());

    QList<QLayoutItem*> items;
    for (QLayoutItem* item : _items)
        if (participates(item)) items.append(item);
    if (items.isEmpty()) return;

    QList<int> sizes(items.size(), 0);
    // Gaps lie only between participating items, and the early return above keeps this count from
    // going below zero.
    int fixed = _gap * static_cast<int>(items.size() - 1);
    double percentSum = 0;
    for (int i = 0; i < items.size(); ++i) {
        const double p = percentMain(items[i]);
        if (p > 0) {
            percentSum += p;
            continue;
        }
        const QSize s = items[i]->sizeHint().expandedTo(items[i]->minimumSize()).boundedTo(items[i]->maximumSize());
        sizes[i] = mainOf(s);
        fixed += sizes[i];
    }
    if (percentSum > 0) {
        const int room = std::max(0, availMain - fixed);
        // Claims above 100 in total are scaled down, while smaller ones leave room empty. With 301
        // pixels, a gap of 10, one item of 80 and two at 100 percent, fixed is 100, room is 201,
        // scale is 0.5 and each share is 100.5, rounded down to 100.
        const double scale = percentSum > 100 ? 100 / percentSum : 1;
        for (int i = 0; i < items.size(); ++i) {
            const double p = percentMain(items[i]);
            if (p <= 0) continue;
            const int wanted = static_cast<int>(std::floor(room * p * scale / 100));
            sizes[i] = std::clamp(wanted, mainOf(items[i]->minimumSize()), mainOf(items[i]->maximumSize()));
        }
        // Shares that claim the whole room fill it: the pixels the rounding down left over go one
        // each to the last of them, or an empty sliver would show at the end.
        if (percentSum >= 100) {
            // In that example one pixel is left and the last item grows to 101. Where minimum
            // sizes already overfill the room, left is negative and nothing is handed out.
            int left = room;
            for (int i = 0; i < items.size(); ++i)
                if (percentMain(items[i]) > 0) left -= sizes[i];
            // Passes repeat while pixels remain, and stop once a whole pass finds every sharing
            // item at its maximum.
            for (bool grew = true; left > 0 && grew;) {
                grew = false;
                for (int i = int(items.size()) - 1; i >= 0 && left > 0; --i) {
                    if (percentMain(items[i]) <= 0 || sizes[i] >= mainOf(items[i]->maximumSize())) continue;
                    ++sizes[i];
                    --left;
                    grew = true;
                }
            }
        }
    }
    int used = _gap * static_cast<int>(items.size() - 1);
    for (int s : sizes) used += s;
    int pos = 0;
    // With 300 pixels available and 200 used, Center starts at 50 and End at 100. A row that is
    // too long starts at 0, so it overflows at the end only.
    if (_main == Align::Center) pos = std::max(0, (availMain - used) / 2);
    if (_main == Align::End) pos = std::max(0, availMain - used);

    for (int i = 0; i < items.size(); ++i) {
        QLayoutItem* item = items[i];
        const double pc = percentCross(item);
        int cross;
        // A percent size across the row wins over Justify, and is capped at 100 so that it cannot
        // exceed the row.
        if (pc > 0)
            cross = static_cast<int>(std::floor(availCross * std::min(pc, 100.0) / 100));
        else if (_cross == Align::Justify)
            cross = availCross;
        else
            cross = std::min(availCross, crossOf(item->sizeHint().expandedTo(item->minimumSize())));
        // The minimum size is honoured only as far as the row has room, so it cannot push an item
        // beyond the row; the maximum limits a stretched item too.
        cross = std::clamp(cross, std::min(crossOf(item->minimumSize()), availCross), crossOf(item->maximumSize()));
        int crossPos = 0;
        if (_cross == Align::Center) crossPos = (availCross - cross) / 2;
        if (_cross == Align::End) crossPos = availCross - cross;
        const QRect r = horizontal ? QRect(inner.x() + pos, inner.y() + crossPos, sizes[i], cross)
                                   : QRect(inner.x() + crossPos, inner.y() + pos, cross, sizes[i]);
        item->setGeometry(r);
        pos += sizes[i] + _gap;
    }
}

} // namespace platform
