/*
 * Keeps one content group for the container's whole life and moves it between the container and
 * the attached skin, so elements added by callers survive a change of skin.
 */
#include "platform/ui/SkinnableContainer.h"

#include "platform/ui/SkinnableContainerSkin.h"
#include "platform/ui/VerticalLayout.h"

namespace platform {

SkinnableContainer::SkinnableContainer(QWidget* parent) : SkinnableComponent(parent), _contentGroup(new UIComponent(this)) {
    _contentGroup->setObjectName(QStringLiteral("contentGroup"));
    _contentGroup->setLayout(new VerticalLayout);
}

void SkinnableContainer::addElement(QWidget* widget) { addElementAt(widget, -1); }

void SkinnableContainer::addElementAt(QWidget* widget, int index) {
    if (auto* box = qobject_cast<BoxLayout*>(_contentGroup->layout())) {
        box->insertWidget(index, widget);
    } else if (QLayout* l = _contentGroup->layout()) {
        // Only a BoxLayout takes a position; here index is not used.
        l->addWidget(widget);
    } else {
        widget->setParent(_contentGroup);
        widget->show();
    }
    updateGeometry();
}

void SkinnableContainer::setContentLayout(QLayout* layout) {
    // QWidget::setLayout refuses a new layout while one is installed, so the old one has to go
    // first.
    delete _contentGroup->layout();
    _contentGroup->setLayout(layout);
}

Skin* SkinnableContainer::createDefaultSkin() { return new SkinnableContainerSkin; }

void SkinnableContainer::skinAttached(Skin* skin) {
    _contentGroup->setParent(skin);
    // Changing the parent hides a widget, so it has to be shown again.
    _contentGroup->show();
    skin->invalidateDisplayList();
}

// The skin is deleted after this call and would take the group with it as its child.
void SkinnableContainer::skinDetached(Skin*) {
    // Keep the content when the skin goes.
    _contentGroup->setParent(this);
}

} // namespace platform
