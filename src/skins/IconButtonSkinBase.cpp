/*
 * Creates the parts and state overrides that icon-button skins build on, and copies the host
 * button's label and icon into them. attached does the first copy; from then on the host's change
 * signals repeat it and ask for new measurement and layout. Placing the parts is left to
 * subclasses, which call showLabelIfAny first.
 */
#include "skins/IconButtonSkinBase.h"

#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectGraphic.h"

using namespace platform;

IconButtonSkinBase::IconButtonSkinBase(QWidget* parent)
    : DeclarativeSkin(parent), _fill(new RectGraphic(this)), _icon(new BitmapImage(this)), _label(new Label(this)) {
    declarePart(QStringLiteral("fill"), _fill);
    declarePart(QStringLiteral("iconDisplay"), _icon);
    declarePart(QStringLiteral("labelDisplay"), _label);
    setMinimumSize(21, 21);
    setStates({QStringLiteral("up"), QStringLiteral("over"), QStringLiteral("down"), QStringLiteral("disabled")});
    setOverride(QStringLiteral("disabled"), QString(), QStringLiteral("alpha"), 0.5);
    // Comes on top of the opacity of the whole skin, so the disabled icon shows at 0.5 * 0.5 =
    // 0.25.
    setOverride(QStringLiteral("disabled"), QStringLiteral("iconDisplay"), QStringLiteral("alpha"), 0.5);
    setOverride(QStringLiteral("down"), QStringLiteral("iconDisplay"), QStringLiteral("alpha"), 0.85);
}

void IconButtonSkinBase::attached() { syncFromHost(); }

void IconButtonSkinBase::syncFromHost() {
    auto* host = qobject_cast<Button*>(hostComponent());
    if (!host) return;
    _label->setText(host->label());
    // An icon source takes precedence; the host's ready image is used only when the source is
    // empty.
    if (!host->iconSource().isEmpty())
        _icon->setSource(host->iconSource());
    else
        _icon->setImage(host->icon());
    // The handler calls this method again, so without the flag every change would add another pair
    // of connections.
    if (!_connected) {
        _connected = true;
        auto again = [this] {
            syncFromHost();
            invalidateSize();
            invalidateDisplayList();
        };
        connect(host, &Button::labelChanged, this, again);
        connect(host, &Button::iconChanged, this, again);
    }
}

bool IconButtonSkinBase::showLabelIfAny() {
    const bool shown = !_label->text().isEmpty();
    _label->setVisible(shown);
    // Left out of the layout as well as hidden, so that an empty label takes no room.
    _label->setIncludeInLayout(shown);
    return shown;
}
