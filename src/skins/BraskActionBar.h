#pragma once

#include "platform/ui/ActionBarSkin.h"

// The action bar of every screen: no border and no shadow, a content row 90 high with the title
// padded 26 on each side, one background of the style chromeColor at backgroundAlpha over the
// whole bar, and 30 between the action buttons on the right.
class BraskActionBar : public platform::ActionBarSkin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("BraskActionBar");
    static constexpr int ACTION_GAP = 30;
    explicit BraskActionBar(QWidget* parent = nullptr);
    static void registerSkinClass();

    int contentGroupHeight() const { return layoutContentGroupHeight; }
    int titleGroupHorizontalPadding() const { return layoutTitleGroupHorizontalPadding; }
    // The sizes for a density class: 320 (the application's), 240, or any other.
    static QPair<int, int> sizesForDensity(int density);

protected:
    void attached() override;
    void paintEvent(QPaintEvent* event) override;
};
