#pragma once

#include "platform/ui/Skin.h"

namespace platform {

class HorizontalLayout;
class Label;

// The toolkit's action-bar skin: navigation group, title group (the title display or the title
// content) and action group in a row of layoutContentGroupHeight, the title group padded by
// layoutTitleGroupHorizontalPadding on each side; under it a border line of layoutBorderSize and
// a shadow of layoutShadowHeight. The background is the host's chromeColor at its
// backgroundAlpha. All layout* values are design pixels; the defaults are those of density 320.
// The style titleAlign ("center", the default, or "left") places the title; a centred title too
// long for the room centred on the bar moves off centre before it is cut short.
class ActionBarSkin : public Skin {
    Q_OBJECT
public:
    explicit ActionBarSkin(QWidget* parent = nullptr);

    UIComponent* navigationGroup() const { return _navigationGroup; }
    UIComponent* titleGroup() const { return _titleGroup; }
    UIComponent* actionGroup() const { return _actionGroup; }
    Label* titleDisplay() const { return _titleDisplay; }
    HorizontalLayout* navigationGroupLayout() const;
    HorizontalLayout* actionGroupLayout() const;

    // Puts the host's current content into the groups.
    void refreshContent();

protected:
    void attached() override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

    int layoutContentGroupHeight = 86;
    int layoutTitleGroupHorizontalPadding = 26;
    int layoutBorderSize = 1;
    int layoutShadowHeight = 3;

private:
    UIComponent* _navigationGroup;
    UIComponent* _titleGroup;
    UIComponent* _actionGroup;
    Label* _titleDisplay;
    bool _connected = false;
};

} // namespace platform
