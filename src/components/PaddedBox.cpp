/*
 * Wraps one part in a column with scaled paddings and stretches it across.
 */
#include "components/PaddedBox.h"

#include "platform/ui/DesignMetrics.h"
#include "platform/ui/VerticalLayout.h"

using platform::DesignMetrics;

PaddedBox::PaddedBox(QWidget* part, int left, int top, int right, int bottom, QWidget* parent) : QWidget(parent) {
    // Read once, so the part must have its name by now: "title" gives "titleBox".
    setObjectName(part->objectName() + QStringLiteral("Box"));
    auto* layout = new platform::VerticalLayout(this);
    layout->setPaddings(DesignMetrics::px(left), DesignMetrics::px(top), DesignMetrics::px(right), DesignMetrics::px(bottom));
    layout->setCrossAlign(platform::BoxLayout::Align::Justify);
    layout->addWidget(part);
}
