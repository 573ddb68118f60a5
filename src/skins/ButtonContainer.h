#pragma once

#include "platform/ui/DeclarativeSkin.h"

namespace platform {
class RectGraphic;
}

// Makes a skinnable container pressable: its panel turns light blue (0xE5F5FC) while a finger
// is down on it and back when the finger is lifted, inside or outside. What a tap does is the
// host's business.
class ButtonContainer : public platform::DeclarativeSkin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("ButtonContainer");
    explicit ButtonContainer(QWidget* parent = nullptr);

    static void registerSkinClass();
    platform::RectGraphic* background() const { return _background; }

protected:
    void attached() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;

private:
    platform::RectGraphic* _background;
};
