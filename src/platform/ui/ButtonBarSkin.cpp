/*
 * Holds a bar's buttons in a data group that fills the skin, and paints the background behind
 * them. The skin's measured size is that of the group's layout, so swapping the layout also
 * changes how the bar is measured.
 */
#include "platform/ui/ButtonBarSkin.h"

#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/ButtonBarHorizontalLayout.h"

#include <QPainter>

namespace platform {

ButtonBarSkin::ButtonBarSkin(QWidget* parent)
    : Skin(parent), _dataGroup(new UIComponent(this)), _layout(new ButtonBarHorizontalLayout(_dataGroup)) {
    _dataGroup->setObjectName(QStringLiteral("dataGroup"));
}

void ButtonBarSkin::setDataGroupLayout(ButtonBarHorizontalLayout* layout) {
    if (!layout || layout == _layout) return;
    QList<QWidget*> widgets;
    while (QLayoutItem* item = _layout->takeAt(0)) {
        if (item->widget()) widgets.append(item->widget());
        // Only the layout's item is deleted; the button stays a child of the data group and is
        // kept for the new layout.
        delete item;
    }
    // The old layout must go before setLayout(), because a QWidget refuses a second layout while
    // it still has one.
    delete _layout;
    _layout = layout;
    _dataGroup->setLayout(layout);
    for (QWidget* w : widgets) layout->insertWidget(-1, w);
    updateGeometry();
}

ButtonBarButton* ButtonBarSkin::makeButton(int index, int count) const {
    // Index 0 is tested first, so the only button of a bar comes from firstButton, not lastButton.
    const ButtonFactory& chosen = index == 0 ? firstButton : index == count - 1 ? lastButton : middleButton;
    ButtonBarButton* b = nullptr;
    if (chosen) b = chosen();
    // Also reached when the chosen factory is set but returns null.
    if (!b && middleButton) b = middleButton();
    return b ? b : new ButtonBarButton;
}

QSize ButtonBarSkin::measure() const { return _layout->sizeHint(); }

void ButtonBarSkin::updateDisplayList(int width, int height) { _dataGroup->setGeometry(0, 0, width, height); }

void ButtonBarSkin::paintEvent(QPaintEvent*) {
    const UIComponent* h = hostComponent();
    if (!h) return;
    QColor c = h->styleColor(QStringLiteral("chromeColor"), QColor(0x484848));
    // Clamped because setAlphaF() takes only values from 0 to 1, while the style can hold any
    // number.
    c.setAlphaF(static_cast<float>(std::clamp(h->styleNumber(QStringLiteral("backgroundAlpha"), 1), 0.0, 1.0)));
    QPainter(this).fillRect(rect(), c);
}

} // namespace platform
