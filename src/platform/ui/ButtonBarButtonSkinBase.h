#pragma once

#include "platform/ui/ButtonBarButtonSkin.h"

namespace platform {

// The toolkit's flat (iOS 7 style) button-bar button skin: behind the label it draws one of four
// border graphics, chosen by the state: up, down, selected, and selected while pressed. A
// subclass names the four graphics and draws them in drawBorder(). The label is white over a
// graphic whose name ends in "_down", else in the host's "color" (0x00A1E0 when unset).
class ButtonBarButtonSkinBase : public ButtonBarButtonSkin {
    Q_OBJECT
public:
    explicit ButtonBarButtonSkinBase(QWidget* parent = nullptr);

    QString upBorderSkin;
    QString downBorderSkin;
    QString selectedBorderSkin;
    QString selectedDownBorderSkin;

    // The graphic the current state shows.
    QString currentBorderSkin() const;

protected:
    virtual void drawBorder(QPainter& painter, const QString& graphic, const QRectF& box) const;
    QColor fillColor() const override { return Qt::transparent; }
    void stateChanged(const QString& oldState, const QString& newState) override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLabelColor();
};

} // namespace platform
