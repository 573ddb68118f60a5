#pragma once

#include "skins/BraskButtonSkin.h"

namespace platform {
class Label;
}

// A dial-pad key: the flat button with, under its label (what a tap dials), a second label with
// the key's tool-tip text in upper case at half the font size (what a long press dials).
class KeypadButtonSkin : public BraskButtonSkin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("KeypadButtonSkin");
    explicit KeypadButtonSkin(QWidget* parent = nullptr);

    static void registerSkinClass();
    platform::Label* secondaryLabelDisplay() const { return _secondary; }

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    const char* logName() const override { return "KeypadButtonSkin.updateDisplayList"; }

private:
    platform::Label* _secondary;
};
