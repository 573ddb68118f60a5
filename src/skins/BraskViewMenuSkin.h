#pragma once

#include "platform/ui/DeclarativeSkin.h"

#include "platform/ui/TabbedViewNavigator.h"

#include <QPointer>

namespace platform {
class RectGraphic;
class TabbedViewNavigator;
} // namespace platform

// The slide-out panel of the view menu: the panel (chromeGroup, holding the menu items in
// contentGroup) over a mask. Opening moves the whole tabbed navigator right by the panel's width
// (85% of the application's width, at most 600); closing moves it back. A tap on the mask closes
// the menu; a swipe on the panel to the right opens it, to the left closes it. No screen of the
// client offers menu items, so the panel never shows at present.
class BraskViewMenuSkin : public platform::DeclarativeSkin {
    Q_OBJECT
public:
    static constexpr int MAX_WIDTH = 600;
    static constexpr int MEASURED_HEIGHT = 200;

    explicit BraskViewMenuSkin(QWidget* parent = nullptr);

    // The navigator that moves with the panel, and the application's width it is measured by.
    void setNavigator(platform::TabbedViewNavigator* navigator, int applicationWidth);
    platform::TabbedViewNavigator* navigator() const { return _navigator; }
    int menuWidth() const { return _menuWidth; }
    static int menuWidthFor(int applicationWidth, int density = 320);

    platform::UIComponent* chromeGroup() const { return _chrome; }
    platform::UIComponent* contentGroup() const { return _content; }
    platform::UIComponent* modalMask() const { return _mask; }

protected:
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::RectGraphic* _background;
    platform::UIComponent* _chrome;
    platform::UIComponent* _content;
    platform::UIComponent* _mask;
    QPointer<platform::TabbedViewNavigator> _navigator;
    int _menuWidth = 300;
    QPoint _pressAt;
};
