#pragma once

#include "platform/ui/HorizontalLayout.h"

namespace platform {

class ButtonBarButton;

// Lays a button bar's buttons out in a row of equal shares of its width, stretched to its height,
// with gap between neighbours (a negative gap overlaps them). A button out of the layout
// (hidden, or includeInLayout off) gets no share and no size. prepareLayout() runs before every measurement
// and layout pass, so a subclass can take buttons out there.
class ButtonBarHorizontalLayout : public HorizontalLayout {
    Q_OBJECT
public:
    explicit ButtonBarHorizontalLayout(QWidget* parent = nullptr);

    QList<ButtonBarButton*> buttons() const;  // in the bar's order

    QSize sizeHint() const override;

    // True while the bar is making its buttons: a pass then sees only some of them.
    bool buttonsBeingMade() const { return _buttonsBeingMade; }
    void setButtonsBeingMade(bool making) { _buttonsBeingMade = making; }
    void setGeometry(const QRect& rect) override;

protected:
    virtual void prepareLayout() {}

private:
    bool _buttonsBeingMade = false;
};

} // namespace platform
