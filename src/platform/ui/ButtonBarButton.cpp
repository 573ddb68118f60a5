/*
 * Turns selection and badge changes into skin updates: selection is part of the skin state's name,
 * while a badge change only repaints the skin and raises badgeChanged.
 */
#include "platform/ui/ButtonBarButton.h"

#include "platform/ui/ButtonBarButtonSkin.h"

namespace platform {

ButtonBarButton::ButtonBarButton(QWidget* parent) : Button(parent) {}

void ButtonBarButton::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    invalidateSkinState();
}

void ButtonBarButton::setBadge(int badge) {
    if (badge == _badge) return;
    _badge = badge;
    if (Skin* s = skin()) s->update();
    Q_EMIT badgeChanged();
}

QString ButtonBarButton::getCurrentSkinState() const {
    const QString base = Button::getCurrentSkinState();
    // The suffix goes last because ButtonBarButtonSkin tests the start of the name, as in
    // "downAndSelected".
    return _selected ? base + QStringLiteral("AndSelected") : base;
}

Skin* ButtonBarButton::createDefaultSkin() { return new ButtonBarButtonSkin; }

} // namespace platform
