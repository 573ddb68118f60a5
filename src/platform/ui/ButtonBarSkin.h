#pragma once

#include "platform/ui/Skin.h"

#include <functional>

namespace platform {

class ButtonBarButton;
class ButtonBarHorizontalLayout;

// The toolkit's button-bar skin: a background in the host's chromeColor at backgroundAlpha and a
// data group filling the skin, laid out by a ButtonBarHorizontalLayout, that holds the buttons.
// The host makes its buttons with the first, middle and last factories (first for index 0, last
// for the last index, middle for the others; a factory left unset falls back to middle, then to
// a plain ButtonBarButton).
class ButtonBarSkin : public Skin {
    Q_OBJECT
public:
    using ButtonFactory = std::function<ButtonBarButton*()>;

    explicit ButtonBarSkin(QWidget* parent = nullptr);

    UIComponent* dataGroup() const { return _dataGroup; }
    ButtonBarHorizontalLayout* dataGroupLayout() const { return _layout; }
    // Replaces the data group's layout (for a layout subclass); the buttons move into it.
    void setDataGroupLayout(ButtonBarHorizontalLayout* layout);

    ButtonFactory firstButton;
    ButtonFactory middleButton;
    ButtonFactory lastButton;
    ButtonBarButton* makeButton(int index, int count) const;

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

private:
    UIComponent* _dataGroup;
    ButtonBarHorizontalLayout* _layout;
};

} // namespace platform
