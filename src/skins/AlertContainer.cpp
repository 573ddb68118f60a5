/*
 * Draws a filled rectangle the size of the skin and lays the host's content group over the same
 * area. The skin's preferred size is that of the content group.
 */
#include "skins/AlertContainer.h"

#include "platform/ui/RectGraphic.h"
#include "platform/ui/SkinnableContainer.h"
#include "platform/ui/StyleManager.h"

using namespace platform;

AlertContainer::AlertContainer(QWidget* parent) : DeclarativeSkin(parent), _background(new RectGraphic(this)) {
    declarePart(QStringLiteral("background"), _background);
    setStates({QStringLiteral("disabled"), QStringLiteral("normal"), QStringLiteral("down"), QStringLiteral("hover")});
}

void AlertContainer::registerSkinClass() {
    StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new AlertContainer; });
}

QSize AlertContainer::measure() const {
    const auto* c = qobject_cast<SkinnableContainer*>(hostComponent());
    // A host that is not a SkinnableContainer gives an invalid QSize, meaning no preference.
    return c ? c->contentGroup()->sizeHint() : QSize();
}

void AlertContainer::updateDisplayList(int width, int height) {
    const UIComponent* h = hostComponent();
    _background->setFillColor(h ? h->styleColor(QStringLiteral("backgroundColor"), Qt::white) : QColor(Qt::white));
    _background->setGeometry(0, 0, width, height);
    if (auto* c = qobject_cast<SkinnableContainer*>(hostComponent())) {
        c->contentGroup()->setGeometry(0, 0, width, height);
        // Brings the content group to the top of its siblings, so a background under the same
        // parent cannot cover it.
        c->contentGroup()->raise();
    }
}
