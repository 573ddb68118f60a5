#pragma once

#include "platform/ui/DeclarativeSkin.h"

namespace platform {
class RectGraphic;
}

// A plain container skin: a background rectangle (the host's backgroundColor, white when unset)
// under the host's content group. Its states "disabled", "normal", "down" and "hover" all look
// the same.
class AlertContainer : public platform::DeclarativeSkin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("AlertContainer");
    explicit AlertContainer(QWidget* parent = nullptr);
    static void registerSkinClass();

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;

private:
    platform::RectGraphic* _background;
};
