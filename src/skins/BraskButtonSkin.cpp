/*
 * Picks a gray for the button's current state, tints it through the base class, and copies corner
 * radius and text styles from the host on every display update, so style changes take effect then.
 */
#include "skins/BraskButtonSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/Label.h"
#include "platform/ui/StyleManager.h"

#include <exception>

BraskButtonSkin::BraskButtonSkin(QWidget* parent) : ButtonSkin(parent) { setMinimumSize(21, 21); }

void BraskButtonSkin::registerSkinClass() {
    platform::StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new BraskButtonSkin; });
}

QColor BraskButtonSkin::stateFill(const QString& state) {
    if (state == u"over") return QColor(0xDDDDDD);
    if (state == u"down") return QColor(0xBBBBBB);
    if (state == u"disabled") return QColor(0xEEEEEE);
    // Any other state, including the normal one, gets this gray.
    return QColor(0xCCCCCC);
}

QColor BraskButtonSkin::fillColor() const { return chromeTinted(stateFill(currentState())); }

void BraskButtonSkin::applyCornerAndText() {
    const platform::UIComponent* h = hostComponent();
    if (!h) return;
    const double radius = h->styleNumber(QStringLiteral("cornerRadius"), 0);
    // Repaints only when the radius really changed; this runs on each display update.
    if (radius != _cornerRadius) {
        _cornerRadius = radius;
        update();
    }
    // The label's own text styles are the host's (unset where the host has none).
    for (const char* name : {"fontSize", "fontFamily", "trackingLeft", "color"}) {
        const QString style = QString::fromLatin1(name);
        labelDisplay()->setStyle(style, h->getStyle(style));
    }
}

void BraskButtonSkin::updateDisplayList(int width, int height) {
    try {
        // Styles are applied before the base class lays out, so that pass already sees the current
        // ones. An exception from either call is logged and ends this update.
        applyCornerAndText();
        ButtonSkin::updateDisplayList(width, height);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("%1:  exception {0}, {1}").arg(QString::fromLatin1(logName())), e.what(),
                         "no stack trace");
    }
}
