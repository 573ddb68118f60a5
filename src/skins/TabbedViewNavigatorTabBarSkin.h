#pragma once

#include "skins/ButtonBarSkin.h"

class CustomTabBarHorizontalLayout;

// The application's tab bar: one tab button per tab, drawn by the first, middle and last tab
// button skins, in a row that leaves out the buttons of tabs 5 and 6 (the call tab and the
// start-up tab, reached only by the application's own navigation). Neighbouring buttons overlap
// by one pixel. The bar is filled with its chromeColor at backgroundAlpha (opaque when unset) and
// drawn at half opacity while disabled.
class TabbedViewNavigatorTabBarSkin : public ButtonBarSkin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("TabbedViewNavigatorTabBarSkin");

    explicit TabbedViewNavigatorTabBarSkin(QWidget* parent = nullptr);

    CustomTabBarHorizontalLayout* tabLayout() const;

    // Makes the skin known to the style sheet under SKIN_CLASS.
    static void registerSkinClass();

protected:
    void stateChanged(const QString& oldState, const QString& newState) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createChildren() override;
};
