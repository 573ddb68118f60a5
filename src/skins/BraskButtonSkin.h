#pragma once

#include "platform/ui/ButtonSkin.h"

// The flat button: one solid fill whose colour follows the state (0xCCCCCC up, 0xDDDDDD over,
// 0xBBBBBB down, 0xEEEEEE disabled with the whole button at half opacity), recoloured by the
// host's chromeColor, with corners rounded by the style cornerRadius. The label takes the host's
// text styles and the paddings 12, 15, 12 and 15 unless the host sets its own.
class BraskButtonSkin : public platform::ButtonSkin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("BraskButtonSkin");
    explicit BraskButtonSkin(QWidget* parent = nullptr);

    static void registerSkinClass();
    // The fill of a state before chrome colouring.
    static QColor stateFill(const QString& state);
    double cornerRadius() const { return _cornerRadius; }

protected:
    QColor fillColor() const override;
    void updateDisplayList(int width, int height) override;
    // The steps a subclass shares: corner radius and the label's text styles.
    void applyCornerAndText();
    virtual const char* logName() const { return "BraskButtonSkin.updateDisplayList"; }

    double _cornerRadius = 0;
};
