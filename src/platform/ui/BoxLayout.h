#pragma once

#include <QLayout>
#include <QList>

namespace platform {

// A row or column of widgets laid out as the toolkit's screens expect: a gap between neighbours,
// paddings at the edges, alignment across the row, and percent sizes. A widget that is hidden,
// or a UIComponent with includeInLayout off, gets no place; the others are laid out as if it did
// not exist. In the direction of the row, a UIComponent with a percent size (or a plain widget
// whose size policy expands) shares the room left by the others; across it, a percent size or
// the Justify alignment stretches the widget. Gap and paddings are device pixels.
// The layout puts no minimum size on its widget, so a navigator may make a screen any size.
class BoxLayout : public QLayout {
    Q_OBJECT
public:
    enum class Direction { Horizontal, Vertical };
    enum class Align { Start, Center, End, Justify };

    explicit BoxLayout(Direction direction, QWidget* parent = nullptr);
    ~BoxLayout() override;

    Direction direction() const { return _direction; }
    int gap() const { return _gap; }
    void setGap(int gap);
    void setPadding(int all) { setPaddings(all, all, all, all); }
    void setPaddings(int left, int top, int right, int bottom);
    int paddingLeft() const { return _pl; }
    int paddingTop() const { return _pt; }
    int paddingRight() const { return _pr; }
    int paddingBottom() const { return _pb; }
    // Across the row (horizontal layout: vertical alignment) and along it.
    Align crossAlign() const { return _cross; }
    void setCrossAlign(Align align);
    Align mainAlign() const { return _main; }
    void setMainAlign(Align align);

    void insertWidget(int index, QWidget* widget);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override;
    void invalidate() override;

private:
    bool participates(QLayoutItem* item) const;
    int mainOf(const QSize& s) const { return _direction == Direction::Horizontal ? s.width() : s.height(); }
    int crossOf(const QSize& s) const { return _direction == Direction::Horizontal ? s.height() : s.width(); }
    double percentMain(QLayoutItem* item) const;
    double percentCross(QLayoutItem* item) const;

    Direction _direction;
    QList<QLayoutItem*> _items;
    int _gap = 0;
    int _pl = 0, _pt = 0, _pr = 0, _pb = 0;
    Align _cross = Align::Start;
    Align _main = Align::Start;
};

} // namespace platform
