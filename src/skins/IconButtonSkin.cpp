/*
 * Stacks an icon over its label inside margins that enlarge the button. touchMargins supplies
 * those margins to both measure and updateDisplayList, which have to agree on them for the content
 * to fit. The fill takes the full size, while the icon and label are centred in what the margins
 * leave.
 */
#include "skins/IconButtonSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectGraphic.h"
#include "platform/ui/StyleManager.h"

#include <exception>

using platform::DesignMetrics;

IconButtonSkin::IconButtonSkin(QWidget* parent) : IconButtonSkinBase(parent) {
    _label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
}

void IconButtonSkin::registerSkinClass() {
    platform::StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new IconButtonSkin; });
}

// The values are unscaled, so callers must convert them with DesignMetrics::px. A host with a
// style name gets 0 for each padding it does not set, not the default of 30 or 20.
QMargins IconButtonSkin::touchMargins() const {
    const platform::UIComponent* h = hostComponent();
    if (!h || h->styleName().isEmpty()) return QMargins(30, 20, 30, 20);
    return QMargins(static_cast<int>(h->styleNumber(QStringLiteral("paddingLeft"), 0)),
                    static_cast<int>(h->styleNumber(QStringLiteral("paddingTop"), 0)),
                    static_cast<int>(h->styleNumber(QStringLiteral("paddingRight"), 0)),
                    static_cast<int>(h->styleNumber(QStringLiteral("paddingBottom"), 0)));
}

QSize IconButtonSkin::measure() const {
    const QMargins m = touchMargins();
    const QSize i = _icon->sizeHint();
    const bool label = !_label->text().isEmpty();
    const QSize l = label ? _label->sizeHint() : QSize(0, 0);
    // The wider part decides the width, while the heights add up. With default margins and px
    // leaving values unchanged, a 40 by 40 icon and a 60 by 20 label give 120 by 100.
    const int w = std::max(i.width(), l.width()) + DesignMetrics::px(m.left() + m.right());
    const int h = i.height() + l.height() + DesignMetrics::px(m.top() + m.bottom());
    return QSize(std::max(21, w), std::max(21, h));
}

void IconButtonSkin::updateDisplayList(int width, int height) {
    try {
        _label->setStyle(QStringLiteral("fontSize"), getStyle(QStringLiteral("fontSize")));
        // The pressed colour is chosen during layout, not by a state override, so the label
        // changes colour only when this method runs.
        _label->setStyle(QStringLiteral("color"), currentState() == u"down" ? QVariant(QColor(0xB0B2B4)) : getStyle(QStringLiteral("color")));
        const bool label = showLabelIfAny();
        const QMargins m = touchMargins();
        const QRect content = QRect(0, 0, width, height)
                                  .marginsRemoved(QMargins(DesignMetrics::px(m.left()), DesignMetrics::px(m.top()),
                                                           DesignMetrics::px(m.right()), DesignMetrics::px(m.bottom())));
        _fill->setGeometry(0, 0, width, height);
        const QSize i = _icon->sizeHint().boundedTo(content.size());
        const int lh = label ? _label->sizeHint().height() : 0;
        // Centres icon and label as one block: 100 of content height from top 20, with an icon of
        // 40 and a label of 20, gives 20 + 40 / 2 = 40. The limit at zero keeps the block from
        // starting above the content area when space is short.
        const int top = content.top() + std::max(0, (content.height() - i.height() - lh) / 2);
        _icon->setGeometry(content.left() + (content.width() - i.width()) / 2, top, i.width(), i.height());
        if (label) _label->setGeometry(content.left(), top + i.height(), content.width(), lh);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("IconButtonSkin.updateDisplayList:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}
