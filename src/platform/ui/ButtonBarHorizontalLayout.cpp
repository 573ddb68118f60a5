/*
 * Gives the bar's buttons equal widths and measures the bar by its widest button. Measuring and
 * placing both run the prepareLayout() hook first, so a button that a subclass takes out there is
 * left out of the size as well as the row. The placing itself is left to HorizontalLayout.
 */
#include "platform/ui/ButtonBarHorizontalLayout.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/LayoutPass.h"

namespace platform {

ButtonBarHorizontalLayout::ButtonBarHorizontalLayout(QWidget* parent) : HorizontalLayout(parent) {
    setCrossAlign(Align::Justify);
}

QList<ButtonBarButton*> ButtonBarHorizontalLayout::buttons() const {
    QList<ButtonBarButton*> out;
    for (int i = 0; i < count(); ++i)
        if (auto* b = qobject_cast<ButtonBarButton*>(itemAt(i)->widget())) out.append(b);
    return out;
}

QSize ButtonBarHorizontalLayout::sizeHint() const {
    // The hook may change which buttons take part, while sizeHint() is const, hence the cast. It
    // has to run before the loop counts them.
    guarded("ButtonBarHorizontalLayout.prepareLayout", [&] { const_cast<ButtonBarHorizontalLayout*>(this)->prepareLayout(); });
    // Equal shares: the widest button decides the width of each.
    int widest = 0, tallest = 0, n = 0;
    for (ButtonBarButton* b : buttons()) {
        if (b->isHidden() || !b->includeInLayout()) continue;
        const QSize s = b->sizeHint();
        widest = std::max(widest, s.width());
        tallest = std::max(tallest, s.height());
        ++n;
    }
    // Gaps lie only between buttons: three with a widest of 80 and a gap of 10 need 3 * 80 + 2 *
    // 10 = 260. With none, the width is 0 rather than minus one gap.
    const int w = n ? n * widest + (n - 1) * gap() : 0;
    return QSize(w + paddingLeft() + paddingRight(), tallest + paddingTop() + paddingBottom());
}

void ButtonBarHorizontalLayout::setGeometry(const QRect& rect) {
    const LayoutPass pass;
    guarded("ButtonBarHorizontalLayout.prepareLayout", [&] { prepareLayout(); });
    for (ButtonBarButton* b : buttons()) {
        // Set again on each pass, so buttons added since the last one share the width too.
        b->setPercentWidth(100);
        // A button out of the layout takes no room and is not seen.
        if (!b->includeInLayout()) b->setGeometry(rect.x(), rect.y(), 0, 0);
    }
    HorizontalLayout::setGeometry(rect);
}

} // namespace platform
