#pragma once

#include "platform/ui/ItemRenderer.h"

#include <functional>

namespace platform {
class BitmapImage;
class Label;
} // namespace platform

// A row of the drop-down Menu, 80 high: an optional icon (from the menu's iconFunction), the
// item's text, and a tick shown only while the row is the selected one. The list draws no hover
// or selection background behind it.
class MenuItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int HEIGHT = 80;
    // Item to icon source; an empty source shows no icon.
    using IconFunction = std::function<QString(const QVariant& item)>;

    explicit MenuItemRenderer(QWidget* parent = nullptr);

    IconFunction iconFunction;

    platform::BitmapImage* swfIcon() const { return _icon; }
    platform::Label* labelDisplay() const { return _label; }
    platform::BitmapImage* tick() const { return _tick; }

protected:
    void dataChanged() override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::BitmapImage* _icon;
    platform::Label* _label;
    platform::BitmapImage* _tick;
};
