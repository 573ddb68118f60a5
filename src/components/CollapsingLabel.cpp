#include "components/CollapsingLabel.h"

#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/StyleManager.h"

#include <algorithm>
#include <exception>

CollapsingLabel::CollapsingLabel(QWidget* parent) : Label(parent) {
    // Until it has a text it takes no room.
    setIncludeInLayout(false);
    setVisible(false);
}

void CollapsingLabel::createChildren() {
    Label::createChildren();
    if (!styleName().isEmpty()) {
        const QVariantHash declaration =
            platform::StyleManager::instance().declaration(QStringLiteral(".") + styleName());
        bool ok = false;
        const double size = declaration.value(QStringLiteral("fontSize")).toDouble(&ok);
        if (ok && size > 0) _styleFontSize = size;
    }
    if (_allowReduceFontSize) {
        setMaxDisplayedLines(1);
        platform::callLater(this, [this] { reduceFontSize(); });
    }
}

void CollapsingLabel::setText(const QString& text) {
    Label::setText(text);
    setToolTip(text);
    const bool shown = !text.isEmpty();
    setVisible(shown);
    setIncludeInLayout(shown);
    if (_styleFontSize > 0) setFontSize(_styleFontSize);
    // A new text is a new layout pass, even when the label keeps its size.
    invalidateDisplayList();
}

void CollapsingLabel::updateDisplayList(int width, int height) {
    Label::updateDisplayList(width, height);
    if (_allowReduceFontSize) reduceFontSize();
}

void CollapsingLabel::reduceFontSize() {
    try {
        if (!initialized() || _styleFontSize <= 0 || width() <= 0 || text().isEmpty() || !isTruncated()) return;
        // Always from the style's size, so the font shrinks in one step and never further; never
        // above the style's size, even when minFontSize is larger than it.
        setFontSize(std::min(_styleFontSize, std::max(_styleFontSize * 0.75, _minFontSize)));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("CollapsingLabel.reduceFontSize: exception - {0}"), e.what());
    }
}

void CollapsingLabel::setFontSize(double size) {
    // Setting a style lays the label out again; only a real change may do that, or every pass
    // would schedule the next.
    if (getStyle(QStringLiteral("fontSize")).toDouble() == size) return;
    setStyle(QStringLiteral("fontSize"), size);
    updateGeometry();
}
