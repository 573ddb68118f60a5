/*
 * Lays a placeholder or a loading ring over a picture according to the skin's state. showParts
 * makes and toggles these overlays; it runs on state changes and again at the start of each layout
 * pass, so a missing part is made before it is placed. The picture keeps its place underneath, and
 * in the "ready" state both overlays are hidden.
 */
#include "skins/ProfileImageSkin.h"

#include "components/Icons.h"
#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Image.h"
#include "platform/ui/Range.h"
#include "platform/ui/StyleManager.h"
#include "skins/ImageLoadingSkin.h"

#include <exception>

using namespace platform;

ProfileImageSkin::ProfileImageSkin(QWidget* parent) : DeclarativeSkin(parent), _imageDisplay(new BitmapImage(this)) {
    declarePart(QStringLiteral("imageDisplay"), _imageDisplay);
    _imageDisplay->setScaleMode(QStringLiteral("zoom"));
    setStates({QStringLiteral("disabled"), QStringLiteral("uninitialized"), QStringLiteral("loading"),
               QStringLiteral("ready"), QStringLiteral("invalid")});
}

void ProfileImageSkin::registerSkinClass() {
    StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new ProfileImageSkin; });
}

QString ProfileImageSkin::placeholderFor(double w) {
    // The bounds are inclusive and in design pixels: 90 takes the first picture, 91 the second and
    // 181 the third.
    if (w <= 90) return Icons::ProfilePlaceholder_90;
    if (w <= 180) return Icons::ProfilePlaceholder_180;
    return Icons::ProfilePlaceholder_320;
}

void ProfileImageSkin::showParts() {
    // Parts are made for the states a host shows, not for the state the skin is made in.
    if (!hostComponent()) return;
    const QString state = currentState();
    const bool placeholder = state == u"uninitialized" || state == u"invalid" || state == u"disabled";
    const bool loading = state == u"loading";
    // The QPointer turns null if the placeholder is deleted elsewhere, and the next state that
    // needs one makes it anew.
    if (placeholder && !_placeholder) {
        _placeholder = new Image(this);
        _placeholder->setObjectName(QStringLiteral("imgPlaceholder"));
        _placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        _placeholder->setGeometry(rect());
        // The placeholder has no picture yet; updateDisplayList chooses one from the width, so a
        // layout pass must follow.
        invalidateDisplayList();
    }
    if (loading && !_progress) {
        _progress = new Range(this);
        _progress->setObjectName(QStringLiteral("progressIndicator"));
        _progress->setMaximum(1);
        _progress->setSkin(new ImageLoadingSkin);
        invalidateDisplayList();
    }
    // Each drawn directly over the picture while its state lasts.
    if (_placeholder) {
        _placeholder->setVisible(placeholder);
        if (placeholder) _placeholder->raise();
    }
    if (_progress) {
        _progress->setVisible(loading);
        if (loading) _progress->raise();
    }
}

void ProfileImageSkin::stateChanged(const QString& oldState, const QString& newState) {
    // showParts takes the state from currentState, not from these arguments, and runs before the
    // base class handles the change.
    showParts();
    DeclarativeSkin::stateChanged(oldState, newState);
}

QSize ProfileImageSkin::measure() const { return QSize(DesignMetrics::px(180), DesignMetrics::px(180)); }

void ProfileImageSkin::updateDisplayList(int width, int height) {
    try {
        // Comes first so that an overlay made here is sized in this same pass.
        showParts();
        _imageDisplay->setGeometry(0, 0, width, height);
        if (_progress) {
            // Half the shorter side, but at least 36: a 180 by 180 skin gets a ring of 90 at (45,
            // 45), a 50 by 50 one a ring of 36 at (7, 7). On a skin smaller than 36 the offsets go
            // negative and the ring overhangs evenly.
            const int side = std::max(std::min(width, height) / 2, 36);
            _progress->setGeometry((width - side) / 2, (height - side) / 2, side, side);
        }
        if (_placeholder) {
            _placeholder->setGeometry(0, 0, width, height);
            // Converted back to design pixels because placeholderFor's bounds are in them; the
            // choice then does not depend on the screen's scale.
            _placeholder->setSource(placeholderFor(DesignMetrics::toDesign(width)));
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ProfileImageSkin.updateDisplayList:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}
