#pragma once

#include "platform/ui/Viewport.h"

#include <QPointer>

namespace platform {

// A group that clips and scrolls one element anchored inside it by four paddings: the element
// sits at (paddingLeft, paddingTop) of the content, which is as large as the element plus the
// paddings; the scroll positions move the content (vertically through a Scroller, horizontally
// by code).
class ClipGroup : public Viewport {
    Q_OBJECT
public:
    explicit ClipGroup(QWidget* parent = nullptr);

    void setElement(QWidget* element);
    QWidget* element() const { return _element; }
    void setAnchors(const QMargins& paddings);
    QMargins anchors() const { return _anchors; }

    double horizontalScrollPosition() const { return _h; }
    void setHorizontalScrollPosition(double x);
    int contentWidth() const;
    int contentHeight() const override;
    void place();

protected:
    void scrollPositionChanged() override { place(); }
    void updateDisplayList(int, int) override { place(); }

private:
    QPointer<QWidget> _element;
    QMargins _anchors;
    double _h = 0;
};

} // namespace platform
