#pragma once

#include <QList>
#include <QWidget>

#include <QRect>

namespace platform {
class Label;
}

// How the popups size and place themselves. Their parts lie in one column: each part as wide
// as the column and as high as it needs at that width (a wrapping text grows), hidden parts
// taking no room. Placing works in design pixels against the screen the popup is opened over.
namespace PopUpLayout {

// How far below the centred position every popup sits (design pixels).
constexpr int TOP_OFFSET = 134;

// The height part needs at width.
int partHeight(const QWidget* part, int width);
// The height of the whole column at width, with gap between neighbours and padding above and below.
int height(const QList<QWidget*>& parts, int width, int gap, int padding);
// Places the parts top to bottom inside area; a stretch part takes what the others leave.
void place(const QList<QWidget*>& parts, const QRect& area, int gap, const QWidget* stretch = nullptr);

// The alert and the confirmation: the height is limited to 95% of the screen's height less
// TOP_OFFSET (truncated to a whole number), the popup centred across and placed
// (H - height) / 2 + TOP_OFFSET down. Sizes in device pixels; the result keeps the width.
QRect centredBelowTopOffset(const QSize& popUp, const QSize& view);

// Names and styles one of a popup's text parts, wrapping over as many lines as it needs.
void setUpTextPart(platform::Label* label, const QString& objectName, const QString& styleName);

} // namespace PopUpLayout
