/*
 * Keeps a row's selected, caret, hovered and pressed flags, fed by the list and by mouse events,
 * and paints the row from them. Changes to these flags go through changeState(), which tells
 * subclasses and listeners only when the state name really differs. A left press marks the row
 * down, a long enough move takes that back, and a release inside a row still down is reported to
 * the owner as a tap.
 */
#include "platform/ui/ItemRenderer.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/ItemRendererOwner.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

namespace platform {

ItemRenderer::ItemRenderer(QWidget* parent) : UIComponent(parent) { setAttribute(Qt::WA_Hover); }

void ItemRenderer::setData(const QVariant& data) {
    // Equal data is not skipped, so a record that was changed in place is shown again. The data is
    // stored first because dataChanged() reads it through data().
    _data = data;
    guarded("ItemRenderer.dataChanged", [&] { dataChanged(); });
    update();
}

void ItemRenderer::setLabel(const QString& label) {
    if (label == _label) return;
    _label = label;
    update();
}

QString ItemRenderer::currentState() const {
    // Selected wins over hovered: a selected row under the mouse that holds the caret is
    // "selectedAndShowsCaret". Being pressed has no part in the name.
    QString s = _selected ? QStringLiteral("selected") : _hovered ? QStringLiteral("hovered") : QStringLiteral("normal");
    if (_showsCaret) s += QStringLiteral("AndShowsCaret");
    return s;
}

void ItemRenderer::changeState(const std::function<void()>& change) {
    const QString before = currentState();
    const bool wasDown = _down;
    change();
    const QString after = currentState();
    if (after != before) {
        guarded("ItemRenderer.stateChanged", [&] { stateChanged(before, after); });
        Q_EMIT stateChangedSignal(after);
    }
    // A press leaves the state name as it was but changes the background, so the down flag is
    // compared on its own.
    if (after != before || wasDown != _down) update();
}

void ItemRenderer::setSelected(bool selected) {
    changeState([&] { _selected = selected; });
}

void ItemRenderer::setShowsCaret(bool showsCaret) {
    changeState([&] { _showsCaret = showsCaret; });
}

void ItemRenderer::setDown(bool down) {
    changeState([&] { _down = down; });
}

void ItemRenderer::stateChanged(const QString&, const QString&) {}

void ItemRenderer::setAutoDrawBackground(bool draw) {
    _autoDrawBackground = draw;
    update();
}

UIComponent* ItemRenderer::owner() const {
    // Without an owner set, the nearest parent that is a UIComponent stands in, and the result is
    // null when there is none.
    if (_owner) return _owner->ownerComponent();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* c = qobject_cast<UIComponent*>(w)) return c;
    return nullptr;
}

QMargins ItemRenderer::paddings() const {
    return QMargins(DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 0)),
                    DesignMetrics::px(styleNumber(QStringLiteral("paddingTop"), 0)),
                    DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 0)),
                    DesignMetrics::px(styleNumber(QStringLiteral("paddingBottom"), 0)));
}

QSize ItemRenderer::measure() const {
    // A row with a layout is measured by its content, and paintEvent() then leaves the label
    // undrawn too.
    if (QLayout* l = layout()) return l->sizeHint();
    const QMargins m = paddings();
    const QFontMetrics fm(styleFont());
    return QSize(fm.horizontalAdvance(_label) + m.left() + m.right(), fm.height() + m.top() + m.bottom());
}

void ItemRenderer::drawBackground(QPainter& p) {
    QColor c;
    if (_down)
        c = styleColor(QStringLiteral("downColor"));
    else if (_selected)
        c = styleColor(QStringLiteral("selectionColor"));
    else if (_hovered)
        c = styleColor(QStringLiteral("rollOverColor"));
    // An invalid colour falls back to the content background, not to the next state: a row both
    // pressed and selected, with no valid downColor, does not get selectionColor.
    if (!c.isValid()) {
        c = styleColor(QStringLiteral("contentBackgroundColor"), Qt::white);
        c.setAlphaF(static_cast<float>(std::clamp(styleNumber(QStringLiteral("contentBackgroundAlpha"), 1), 0.0, 1.0)));
    }
    p.fillRect(rect(), c);
}

void ItemRenderer::paintEvent(QPaintEvent*) {
    if (!_autoDrawBackground) return;
    QPainter p(this);
    drawBackground(p);
    if (_label.isEmpty() || layout()) return;
    p.setFont(styleFont());
    p.setPen(styleColor(QStringLiteral("color"), Qt::black));
    const QRect r = rect().marginsRemoved(paddings());
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(_label, Qt::ElideRight, r.width()));
}

void ItemRenderer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _pressAt = event->position().toPoint();
    setDown(true);
    event->accept();
}

void ItemRenderer::mouseMoveEvent(QMouseEvent* event) {
    // A finger that moves is scrolling, not tapping.
    if (_down && (event->position().toPoint() - _pressAt).manhattanLength() > QGuiApplication::styleHints()->startDragDistance())
        setDown(false);
}

void ItemRenderer::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Read before setDown(false) clears the flag. The owner is called last, so its handler finds
    // the row already released.
    const bool tapped = _down && rect().contains(event->position().toPoint());
    setDown(false);
    if (tapped && _owner) _owner->itemRendererTapped(this);
}

void ItemRenderer::enterEvent(QEnterEvent* event) {
    UIComponent::enterEvent(event);
    changeState([&] { _hovered = true; });
}

void ItemRenderer::leaveEvent(QEvent* event) {
    UIComponent::leaveEvent(event);
    changeState([&] { _hovered = false; });
}

} // namespace platform
