#include "platform/ui/ButtonBarButtonSkinBase.h"

#include "platform/ui/Label.h"

#include <QPainter>

namespace platform {

ButtonBarButtonSkinBase::ButtonBarButtonSkinBase(QWidget* parent) : ButtonBarButtonSkin(parent) {}

QString ButtonBarButtonSkinBase::currentBorderSkin() const {
    if (isSelectedState()) return isDownState() ? selectedDownBorderSkin : selectedBorderSkin;
    return isDownState() ? downBorderSkin : upBorderSkin;
}

void ButtonBarButtonSkinBase::drawBorder(QPainter&, const QString&, const QRectF&) const {}

void ButtonBarButtonSkinBase::stateChanged(const QString& oldState, const QString& newState) {
    ButtonBarButtonSkin::stateChanged(oldState, newState);
    applyLabelColor();
}

// Also at layout: a button never pressed has had no state change, and its label would keep the
// label's own colour while its pressed-and-released neighbours show the host's.
void ButtonBarButtonSkinBase::updateDisplayList(int width, int height) {
    applyLabelColor();
    ButtonBarButtonSkin::updateDisplayList(width, height);
}

void ButtonBarButtonSkinBase::applyLabelColor() {
    const UIComponent* h = hostComponent();
    const QColor text = h ? h->styleColor(QStringLiteral("color"), QColor(0x00A1E0)) : QColor(0x00A1E0);
    labelDisplay()->setStyle(QStringLiteral("color"), currentBorderSkin().endsWith(u"_down") ? QColor(Qt::white) : text);
}

void ButtonBarButtonSkinBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawBorder(p, currentBorderSkin(), QRectF(rect()));
}

} // namespace platform
