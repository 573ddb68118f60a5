#include "components/PromptListItemRenderer.h"

#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"

#include <QPainter>

using platform::DesignMetrics;

PromptListItemRenderer::PromptListItemRenderer(QWidget* parent) : ItemRenderer(parent), _labelDisplay(new platform::Label(this)) {
    setStyleName(QStringLiteral("promptRow"));
    _labelDisplay->setObjectName(QStringLiteral("labelDisplay"));
    setFixedHeight(DesignMetrics::px(ROW_HEIGHT));
}

void PromptListItemRenderer::dataChanged() { _labelDisplay->setText(label()); }

QSize PromptListItemRenderer::measure() const { return {DesignMetrics::px(200), DesignMetrics::px(ROW_HEIGHT)}; }

void PromptListItemRenderer::resizeEvent(QResizeEvent* event) {
    ItemRenderer::resizeEvent(event);
    const QMargins m = paddings();
    _labelDisplay->setGeometry(rect().marginsRemoved(QMargins(m.left(), 0, m.right(), 0)));
}

void PromptListItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawBackground(p);
    p.fillRect(QRect(0, height() - 1, width(), 1), styleColor(QStringLiteral("borderColor"), QColor(0xD8DCE2)));
}
