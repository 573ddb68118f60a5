/*
 * Draws a strip and turns a press and release on it into one call of tapped(). The children let
 * the mouse through, so both events arrive at the strip itself, and the place of the release
 * decides whether it counts.
 */
#include "views/NotificationStrip.h"

#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"

#include <QMouseEvent>
#include <QPainter>

using platform::DesignMetrics;

namespace {
constexpr int TEXT_PADDING = 24;  // design pixels each side
constexpr int RULE = 2;           // design pixels
} // namespace

NotificationStrip::NotificationStrip(const QString& name, const QString& labelName, const QString& textStyle, Look look,
                                     QWidget* parent)
    : UIComponent(parent), _container(new platform::UIComponent(this)), _label(new platform::Label(_container)), _look(look) {
    setObjectName(name);
    setStyleName(name);
    _container->setObjectName(QStringLiteral("container"));
    _label->setObjectName(labelName);
    _label->setStyleName(textStyle);
    _label->setMaxDisplayedLines(2);
    // The strip is tapped as a whole; neither the box nor the label may take the press.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    _container->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NotificationStrip::updateDisplayList(int width, int height) {
    _container->setGeometry(0, 0, width, height);
    const int pad = DesignMetrics::px(TEXT_PADDING);
    // At one pixel per design pixel a width of 640 leaves 592 for the text; a width of 40 gives 0,
    // not -8.
    _label->setGeometry(pad, 0, std::max(0, width - 2 * pad), height);
}

void NotificationStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), styleColor(QStringLiteral("backgroundColor"), _look.background));
    const int rule = DesignMetrics::px(RULE);
    // Painted after the fill and inside the strip's own height, so it covers the lowest rows of
    // the background.
    p.fillRect(QRect(0, height() - rule, width(), rule), styleColor(QStringLiteral("borderColor"), _look.border));
}

// An ignored press would go on to the parent, and the release would follow it there.
void NotificationStrip::mousePressEvent(QMouseEvent* event) { event->accept(); }

void NotificationStrip::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tapped(event);
}
