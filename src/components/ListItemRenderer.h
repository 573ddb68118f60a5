#pragma once

#include "platform/ui/ItemRenderer.h"

namespace platform {
class BitmapImage;
class Label;
}

// The generic row of a plain pick list: the item's text on white and a tick on the selected row.
// The list draws no hover or selection background for it; the tick alone shows the choice.
class ListItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 90;

    explicit ListItemRenderer(QWidget* parent = nullptr);

    platform::Label* labelDisplay() const { return _label; }
    platform::BitmapImage* tickDisplay() const { return _tick; }

protected:
    void dataChanged() override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::Label* _label;
    platform::BitmapImage* _tick;
};
