#pragma once

#include "platform/ui/DeclarativeSkin.h"

#include <QPainterPath>

// A range control drawn as a progress ring: a grey disc whose rim fills with blue clockwise
// from twelve o'clock as the value grows. A range that gives no sensible fraction (maximum not
// above the minimum, values that are not numbers) draws an empty ring; values past the ends draw
// an empty or a full one.
class ImageLoadingSkin : public platform::DeclarativeSkin {
    Q_OBJECT
public:
    static constexpr double LINE = 5;
    static constexpr int SEGMENTS = 8;

    explicit ImageLoadingSkin(QWidget* parent = nullptr);

    // The fraction of the turn the arc covers, 0 to 1.
    static double fraction(double value, double minimum, double maximum);

    double shownFraction() const { return _fraction; }
    double radius() const { return _radius; }
    QPointF centre() const { return _centre; }
    const QPainterPath& arc() const { return _arc; }

protected:
    QSize measure() const override { return QSize(36, 9); }
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double _fraction = 0;
    double _radius = 0;
    QPointF _centre;
    QPainterPath _arc;
};
