#pragma once

#include "platform/ui/UIComponent.h"

namespace platform {

// A drawn shape of a skin: a rectangle (or, with ellipse on, the ellipse inside it) filled with
// one solid colour, with an optional outline and optional lines along its top and bottom edges.
// Stroke weights are design pixels. It never takes input, so the press reaches what is beneath.
class RectGraphic : public UIComponent {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor)
public:
    explicit RectGraphic(QWidget* parent = nullptr);

    QColor fillColor() const { return _fill; }
    void setFillColor(const QColor& colour);
    QColor strokeColor() const { return _stroke; }
    void setStrokeColor(const QColor& colour);
    void setStrokeWeight(double designPixels);
    void setEllipse(bool ellipse);
    bool isEllipse() const { return _ellipse; }
    void setCornerRadius(double designPixels);
    // Lines along the top and bottom edges (invalid colour: none).
    void setEdgeLines(const QColor& top, const QColor& bottom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void applyAlpha() override { update(); }

private:
    QColor _fill = Qt::transparent;
    QColor _stroke;
    double _strokeWeight = 0;
    bool _ellipse = false;
    double _radius = 0;
    QColor _top;
    QColor _bottom;
};

} // namespace platform
