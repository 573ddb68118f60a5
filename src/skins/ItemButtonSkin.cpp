/*
 * Builds a row from three child parts and places them by hand. The constructor declares the parts
 * under the names that state overrides use, attached copies the host's text and colour into the
 * label, and updateDisplayList positions everything from the right edge inwards. The text follows
 * later label changes through a signal, while the colour is read once, on attaching.
 */
#include "skins/ItemButtonSkin.h"

#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectGraphic.h"

using namespace platform;

ItemButtonSkin::ItemButtonSkin(QWidget* parent)
    : DeclarativeSkin(parent), _background(new RectGraphic(this)), _label(new Label(this)), _chevron(new BitmapImage(this)) {
    declarePart(QStringLiteral("background"), _background);
    declarePart(QStringLiteral("labelDisplay"), _label);
    declarePart(QStringLiteral("chevron"), _chevron);
    _background->setFillColor(Qt::white);
    _background->setEdgeLines(QColor(0xE0E2E4), QColor(0xE0E2E4));
    _chevron->setSource(QStringLiteral(":/assets/icons/Chevron_Right.svg"));
    setStates({QStringLiteral("disabled"), QStringLiteral("up"), QStringLiteral("over"), QStringLiteral("down")});
    setOverride(QStringLiteral("down"), QStringLiteral("background"), QStringLiteral("fillColor"), QColor(0xE0E2E4));
    preinitialize();
}

void ItemButtonSkin::preinitialize() { setStyleName(QStringLiteral("itemRow")); }

void ItemButtonSkin::attached() {
    if (auto* host = qobject_cast<Button*>(hostComponent())) {
        _label->setText(host->label());
        // Passing this as context ends the connection when the skin is destroyed, so the lambda
        // cannot touch a deleted label.
        connect(host, &Button::labelChanged, this, [this, host] { _label->setText(host->label()); });
    }
    // The row's colour (read from the skin, which carries the row style) unless it is white.
    const QVariant v = getStyle(QStringLiteral("color"));
    // A missing style counts as 0, so the label is then set to black; 0xFFFFFF fails the test
    // below and leaves the label's own colour alone.
    const int colour = v.isValid() ? static_cast<int>(styleNumber(QStringLiteral("color"), 0)) : 0;
    if (colour < 0xFFFFFF) _label->setStyle(QStringLiteral("color"), QColor::fromRgb(static_cast<QRgb>(colour)));
}

QSize ItemButtonSkin::measure() const {
    return QSize(DesignMetrics::px(300), std::max(DesignMetrics::px(90), _label->sizeHint().height()));
}

void ItemButtonSkin::updateDisplayList(int width, int height) {
    _background->setGeometry(0, 0, width, height);
    const QSize c = _chevron->sizeHint();
    const int pad = DesignMetrics::px(26);
    _chevron->setGeometry(width - pad - c.width(), (height - c.height()) / 2, c.width(), c.height());
    // The three pads are the left margin, the gap before the chevron and the right margin. With a
    // pad of 26, a width of 300 and a chevron 20 wide, the label runs from 26 to 228 and the
    // chevron starts at 254.
    _label->setGeometry(pad, 0, std::max(0, width - 3 * pad - c.width()), height);
}
