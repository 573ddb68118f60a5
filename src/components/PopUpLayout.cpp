/*
 * Measures and stacks a popup's parts. height() and place() both skip null and hidden parts and
 * both take sizes from partHeight(), so at the same width and gap a column given its measured
 * height less the paddings fits exactly.
 */
#include "components/PopUpLayout.h"

#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"

#include <QRect>
#include <cmath>

using platform::DesignMetrics;

namespace PopUpLayout {

int partHeight(const QWidget* part, int width) {
    // isHidden() is false for a part whose popup is merely not shown yet, so the column can be
    // measured before opening.
    if (!part || part->isHidden()) return 0;
    if (part->hasHeightForWidth()) return part->heightForWidth(width);
    // A fixed height outranks the size hint, which may differ from it.
    if (part->minimumHeight() == part->maximumHeight()) return part->minimumHeight();
    return part->sizeHint().height();
}

int height(const QList<QWidget*>& parts, int width, int gap, int padding) {
    int total = 2 * padding;
    int shown = 0;
    for (const QWidget* p : parts) {
        if (!p || p->isHidden()) continue;
        total += partHeight(p, width);
        ++shown;
    }
    // Parts of 100 and 50 with gap 10 and padding 20 give 200.
    return total + std::max(0, shown - 1) * gap;
}

void place(const QList<QWidget*>& parts, const QRect& area, int gap, const QWidget* stretch) {
    int fixed = 0;
    int shown = 0;
    for (const QWidget* p : parts) {
        if (!p || p->isHidden()) continue;
        ++shown;
        if (p != stretch) fixed += partHeight(p, area.width());
    }
    // Never negative. In an area 200 high, parts of 40 and 60 around the stretch part with gaps of
    // 10 leave it 80.
    const int room = std::max(0, area.height() - fixed - std::max(0, shown - 1) * gap);
    int y = area.y();
    for (QWidget* p : parts) {
        if (!p || p->isHidden()) continue;
        const int h = p == stretch ? room : partHeight(p, area.width());
        p->setGeometry(area.x(), y, area.width(), h);
        y += h + gap;
    }
}

QRect centredBelowTopOffset(const QSize& popUp, const QSize& view) {
    const double W = DesignMetrics::toDesign(view.width());
    const double H = DesignMetrics::toDesign(view.height());
    const double w = DesignMetrics::toDesign(popUp.width());
    double h = DesignMetrics::toDesign(popUp.height());
    // On a screen 1000 high the limit is 822.7, and a popup of 400 lands at 434.
    const double limit = 0.95 * std::trunc(H - TOP_OFFSET);
    if (h > limit) h = limit;
    const double x = (W - w) / 2;
    const double y = (H - h) / 2 + TOP_OFFSET;
    return QRect(DesignMetrics::px(x), DesignMetrics::px(y), popUp.width(), DesignMetrics::px(h));
}

void setUpTextPart(platform::Label* label, const QString& objectName, const QString& styleName) {
    label->setObjectName(objectName);
    label->setStyleName(styleName);
    label->setMaxDisplayedLines(0);
}

} // namespace PopUpLayout
