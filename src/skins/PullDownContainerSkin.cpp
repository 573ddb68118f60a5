/*
 * Assembles a scrolling area with a message and a spinner above it, and stretches it over the
 * skin. The container parents the scroller, message and spinner, while the group becomes the
 * scroller's viewport. Layout passes leave the vertical positions of message and spinner as they
 * find them.
 */
#include "skins/PullDownContainerSkin.h"

#include "platform/ui/BoxLayout.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Group.h"
#include "platform/ui/Label.h"
#include "platform/ui/Scroller.h"

using namespace platform;

// The container must be initialised first, since other parts are made as its children. Message and
// spinner come after the scroller because Qt stacks later siblings on top.
PullDownContainerSkin::PullDownContainerSkin(QWidget* parent)
    : DeclarativeSkin(parent), _container(new UIComponent(this)), _scroller(new Scroller(_container)), _group(new Group),
      _lblMessage(new Label(_container)), _busyIndicator(new BusyIndicator(_container)) {
    _scroller->setViewport(_group);
    if (auto* column = qobject_cast<BoxLayout*>(_group->content()->layout()))
        column->setCrossAlign(BoxLayout::Align::Justify);
    declarePart(QStringLiteral("container"), _container);
    declarePart(QStringLiteral("scrollContainer"), _scroller);
    declarePart(QStringLiteral("contentGroup"), _group);
    declarePart(QStringLiteral("lblMessage"), _lblMessage);
    declarePart(QStringLiteral("busyIndicator"), _busyIndicator);
    _lblMessage->setStyleName(QStringLiteral("pullMessage"));
    _lblMessage->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    // Fixed here because updateDisplayList reuses the label's current height, as it does the
    // spinner's width for centring.
    _lblMessage->setFixedHeight(DesignMetrics::px(60));
    _lblMessage->hide();
    _busyIndicator->setFixedSize(DesignMetrics::px(50), DesignMetrics::px(50));
    _busyIndicator->hide();
    setStates({QStringLiteral("disabled"), QStringLiteral("normal")});
}

// Asks the scrolled content, not the scroller, so the natural height is that of the full content.
QSize PullDownContainerSkin::measure() const { return QSize(_group->content()->sizeHint().width(), _group->contentHeight()); }

void PullDownContainerSkin::updateDisplayList(int width, int height) {
    _container->setGeometry(0, 0, width, height);
    _scroller->setGeometry(0, 0, width, height);
    // Only the horizontal places are the skin's; the host sets the vertical ones.
    _lblMessage->setGeometry(0, _lblMessage->y(), width, _lblMessage->height());
    _busyIndicator->move((width - _busyIndicator->width()) / 2, _busyIndicator->y());
}
