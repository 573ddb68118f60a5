/*
 * Stacks the host's label and its tool-tip text as one vertically centred block. updateDisplayList
 * first brings the second label's text, visibility and font up to date, then reads the size hints
 * that depend on them and places both lines. measure works from the text the last layout pass
 * stored in that label.
 */
#include "skins/KeypadButtonSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/StyleManager.h"

#include <exception>

using platform::DesignMetrics;

KeypadButtonSkin::KeypadButtonSkin(QWidget* parent) : BraskButtonSkin(parent), _secondary(new platform::Label(this)) {
    _secondary->setObjectName(QStringLiteral("secondaryLabelDisplay"));
    _secondary->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    _secondary->hide();
}

void KeypadButtonSkin::registerSkinClass() {
    platform::StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new KeypadButtonSkin; });
}

QSize KeypadButtonSkin::measure() const {
    QSize s = BraskButtonSkin::measure();
    if (!_secondary->text().isEmpty()) s.rheight() += _secondary->sizeHint().height();
    return s;
}

void KeypadButtonSkin::updateDisplayList(int width, int height) {
    try {
        applyCornerAndText();
        const platform::UIComponent* h = hostComponent();
        _secondary->setText(h ? h->toolTip().toUpper() : QString());
        _secondary->setVisible(!_secondary->text().isEmpty());
        const double size = h ? h->styleNumber(QStringLiteral("fontSize"), 0) : 0;
        // Half the host's size, so 40 gives 20; without a positive size an empty variant is passed
        // instead of a size of 0.
        _secondary->setStyle(QStringLiteral("fontSize"), size > 0 ? QVariant(size / 2) : QVariant());
        const int left = DesignMetrics::px(h ? h->styleNumber(QStringLiteral("paddingLeft"), 15) : 15);
        const int right = DesignMetrics::px(h ? h->styleNumber(QStringLiteral("paddingRight"), 15) : 15);
        const int inner = std::max(0, width - left - right);
        const int lh = labelDisplay()->sizeHint().height();
        // isVisibleTo ignores whether the skin itself is on screen yet, so a layout before the
        // first show still reserves the second line.
        const int sh = _secondary->isVisibleTo(this) ? _secondary->sizeHint().height() : 0;
        // A height of 100 with lines of 40 and 20 puts the label at 20 and the second line at 60.
        // Text taller than the key starts at 0 and runs over the bottom edge.
        const int top = std::max(0, (height - lh - sh) / 2);
        labelDisplay()->setGeometry(left, top, inner, lh);
        if (sh) _secondary->setGeometry(left, top + lh, inner, sh);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("KeypadButtonSkin.updateDisplayList:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}
