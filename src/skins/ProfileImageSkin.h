#pragma once

#include "platform/ui/DeclarativeSkin.h"

#include "platform/ui/Image.h"
#include "platform/ui/Range.h"

#include <QPointer>

namespace platform {
class BitmapImage;
class Image;
class Range;
} // namespace platform

// The skin of a picture that loads over the network (a profile photo): the picture itself, a
// placeholder of the icon set while there is none or it failed ("uninitialized", "invalid",
// "disabled"), and a loading ring while it loads ("loading"). The placeholder and the ring are
// made when a state first needs them and kept; the placeholder's picture follows the skin's
// width at every layout pass (up to 90, up to 180, larger).
class ProfileImageSkin : public platform::DeclarativeSkin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("ProfileImageSkin");
    explicit ProfileImageSkin(QWidget* parent = nullptr);

    static void registerSkinClass();
    static QString placeholderFor(double designWidth);

    platform::BitmapImage* imageDisplay() const { return _imageDisplay; }
    platform::Image* imgPlaceholder() const { return _placeholder; }
    platform::Range* progressIndicator() const { return _progress; }

protected:
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;

private:
    void showParts();

    platform::BitmapImage* _imageDisplay;
    QPointer<platform::Image> _placeholder;
    QPointer<platform::Range> _progress;
};
