/*
 * Builds one row with a single label laid out between side paddings, copies the item's text into
 * it whenever the list hands over new data, and paints a thin separator along the bottom.
 */
#include "components/PromptListItemRenderer.h"

#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"

#include <QPainter>

using platform::DesignMetrics;

PromptListItemRenderer::PromptListItemRenderer(QWidget* parent) : ItemRenderer(parent), _label(new platform::Label) {
    setAutoDrawBackground(true);
    _label->setObjectName(QStringLiteral("labelDisplay"));
    _label->setPercentWidth(100);
    auto* row = new platform::HorizontalLayout;
    row->setPaddings(DesignMetrics::px(30), 0, DesignMetrics::px(30), 0);
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_label);
    setLayout(row);
}

void PromptListItemRenderer::dataChanged() { _label->setText(label()); }

// The 60 is the layout's left and right padding of 30 added together, so a change to one must be
// made to the other.
QSize PromptListItemRenderer::measure() const {
    return QSize(_label->sizeHint().width() + DesignMetrics::px(60), DesignMetrics::px(ROW_HEIGHT));
}

void PromptListItemRenderer::paintEvent(QPaintEvent* event) {
    ItemRenderer::paintEvent(event);
    // A hairline between the rows.
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE0E2E4));
}
