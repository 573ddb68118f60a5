/*
 * Supplies a button bar with its three segment factories and its layout gap, then leaves the
 * drawing to the segments' own skins. Attaching the skin runs createChildren, which fills in just
 * what is still unset; later calls only size the data group and set the bar's opacity.
 */
#include "skins/ButtonBarSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/ButtonBarHorizontalLayout.h"
#include "platform/ui/StyleManager.h"
#include "skins/ButtonBarFirstButtonSkin.h"
#include "skins/ButtonBarLastButtonSkin.h"
#include "skins/ButtonBarMiddleButtonSkin.h"

#include <exception>

namespace {
// Each call makes a fresh button with a fresh skin and passes no parent, so the caller has to take
// charge of the button.
template <class SegmentSkin>
platform::ButtonBarButton* makeSegment() {
    auto* button = new platform::ButtonBarButton;
    button->setSkin(new SegmentSkin);
    return button;
}
} // namespace

ButtonBarSkin::ButtonBarSkin(QWidget* parent) : platform::ButtonBarSkin(parent) {}

void ButtonBarSkin::registerSkinClass() {
    platform::StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new ButtonBarSkin; });
}

void ButtonBarSkin::attached() { createChildren(); }

void ButtonBarSkin::createChildren() {
    try {
        // The function itself is stored, not a button. A factory set earlier by a subclass is
        // kept, and a second run changes nothing.
        if (!firstButton) firstButton = makeSegment<ButtonBarFirstButtonSkin>;
        if (!lastButton) lastButton = makeSegment<ButtonBarLastButtonSkin>;
        if (!middleButton) middleButton = makeSegment<ButtonBarMiddleButtonSkin>;
        // A subclass with its own layout sets the flag beforehand, which keeps its gap from being
        // overwritten.
        if (!dataGroupMade) {
            dataGroupMade = true;
            // Each segment overlaps its left neighbour by one pixel, so neighbouring borders meet.
            dataGroupLayout()->setGap(-1);
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ButtonBarSkin.createChildren:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}

void ButtonBarSkin::stateChanged(const QString& oldState, const QString& newState) {
    setAlpha(newState == QStringLiteral("disabled") ? 0.5 : 1.0);
    platform::ButtonBarSkin::stateChanged(oldState, newState);
}

QSize ButtonBarSkin::measure() const { return dataGroup()->sizeHint(); }

void ButtonBarSkin::updateDisplayList(int width, int height) {
    try {
        dataGroup()->setGeometry(0, 0, width, height);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ButtonBarSkin.layoutContents:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}

// Deliberately empty: the bar paints nothing of its own behind the segments.
void ButtonBarSkin::paintEvent(QPaintEvent*) {}
