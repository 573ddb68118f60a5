#pragma once

#include "platform/ui/ItemRenderer.h"

namespace platform {
class BitmapImage;
class Label;
} // namespace platform

// One number of the contact card: the number as it is shown, and its label beneath. A tap raises
// the "select" command with the number on the list that owns the row; a pressed row darkens.
class ContactNumberRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 116;  // design pixels

    explicit ContactNumberRenderer(QWidget* parent = nullptr);

    platform::Label* lblNumber() const { return _lblNumber; }
    platform::Label* lblLabel() const { return _lblLabel; }

protected:
    void dataChanged() override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    platform::Label* _lblNumber;
    platform::Label* _lblLabel;
    platform::BitmapImage* _icon;
};
