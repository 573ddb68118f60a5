#pragma once

#include "platform/ui/ButtonSkin.h"

namespace platform {

// The toolkit's button-bar button skin: the button skin with the icon above the label, a
// transparent fill that darkens while pressed, the label in the style highlightTextColor while
// selected (else color), and the host's badge as a round mark at the icon's top right
// (badgeColor, badgeTextColor), hidden at 0.
class ButtonBarButtonSkin : public ButtonSkin {
    Q_OBJECT
public:
    explicit ButtonBarButtonSkin(QWidget* parent = nullptr);

    bool isSelectedState() const { return currentState().contains(QStringLiteral("Selected")); }
    bool isDownState() const { return currentState().startsWith(QStringLiteral("down")); }

protected:
    QColor fillColor() const override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
