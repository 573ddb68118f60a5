#pragma once

#include "platform/ui/ItemRenderer.h"

#include <QMetaObject>

class ContactNumber;

namespace platform {
class BitmapImage;
class Label;
}

// The row of one of the user's outside numbers: the dialable number, its label beside it and a
// chevron. A tap on it asks the screen owning the list to open the number ("select", with the
// entry and its index).
class OutsideNumberRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 90;
    static inline const QString SELECT = QStringLiteral("select");

    explicit OutsideNumberRenderer(QWidget* parent = nullptr);

    ContactNumber* number() const;
    platform::Label* numberDisplay() const { return _number; }
    platform::Label* labelDisplay() const { return _label; }
    platform::BitmapImage* chevronIcon() const { return _chevron; }

protected:
    void dataChanged() override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showTexts();

    platform::Label* _number;
    platform::Label* _label;
    platform::BitmapImage* _chevron;
    QMetaObject::Connection _numberWatch;
    QMetaObject::Connection _labelWatch;
};
