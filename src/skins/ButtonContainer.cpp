/*
 * Gives a container press feedback by watching mouse events instead of handling them. attached
 * installs the skin as event filter on the host and its content group, eventFilter switches the
 * state, and the "down" override recolours the background. The layout methods pass the content
 * group's size up and the skin's size down.
 */
#include "skins/ButtonContainer.h"

#include "platform/ui/RectGraphic.h"
#include "platform/ui/SkinnableContainer.h"
#include "platform/ui/StyleManager.h"

#include <QEvent>
#include <QMouseEvent>

using namespace platform;

ButtonContainer::ButtonContainer(QWidget* parent) : DeclarativeSkin(parent), _background(new RectGraphic(this)) {
    declarePart(QStringLiteral("background"), _background);
    _background->setFillColor(Qt::white);
    setStates({QStringLiteral("disabled"), QStringLiteral("normal"), QStringLiteral("down"), QStringLiteral("hover")});
    setOverride(QStringLiteral("down"), QStringLiteral("background"), QStringLiteral("fillColor"), QColor(0xE5F5FC));
}

void ButtonContainer::registerSkinClass() {
    StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new ButtonContainer; });
}

void ButtonContainer::attached() {
    if (QWidget* host = hostComponent()) host->installEventFilter(this);
    // The content group needs its own filter because a Qt event filter sees only events sent to
    // the object it is installed on.
    if (auto* c = qobject_cast<SkinnableContainer*>(hostComponent())) c->contentGroup()->installEventFilter(this);
}

bool ButtonContainer::eventFilter(QObject*, QEvent* event) {
    // A press anywhere on the panel, its content included; the release comes to the pressed
    // widget wherever the finger is lifted.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        setCurrentState(QStringLiteral("down"));
    else if (event->type() == QEvent::MouseButtonRelease)
        setCurrentState(QStringLiteral("normal"));
    // False lets each event travel on to its widget, so the content still reacts to presses.
    return false;
}

QSize ButtonContainer::measure() const {
    const auto* c = qobject_cast<SkinnableContainer*>(hostComponent());
    // With any other kind of host there is no content to measure, and the invalid default QSize is
    // returned.
    return c ? c->contentGroup()->sizeHint() : QSize();
}

void ButtonContainer::updateDisplayList(int width, int height) {
    _background->setGeometry(0, 0, width, height);
    if (auto* c = qobject_cast<SkinnableContainer*>(hostComponent())) {
        c->contentGroup()->setGeometry(0, 0, width, height);
        // Raised above its siblings so that the background cannot cover it.
        c->contentGroup()->raise();
    }
}
