/*
 * Shows one item's text and, while the row's state name begins with "selected", a tick at its
 * right. The base class drives it: new data reaches dataChanged(), which sets the text, and a
 * change of state reaches stateChanged(), which only shows or hides the tick.
 */
#include "components/ListItemRenderer.h"

#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"

#include <QPainter>

using platform::DesignMetrics;

namespace {
const QString kTick = QStringLiteral(":/assets/icons/Tick_36.svg");

bool tickShown(const QString& state) { return state.startsWith(u"selected"); }
} // namespace

ListItemRenderer::ListItemRenderer(QWidget* parent)
    : ItemRenderer(parent), _label(new platform::Label), _tick(new platform::BitmapImage) {
    setAutoDrawBackground(false);
    _label->setObjectName(QStringLiteral("labelDisplay"));
    _label->setPercentWidth(100);
    _tick->setObjectName(QStringLiteral("tick"));
    _tick->setSource(kTick);
    _tick->setFixedSize(DesignMetrics::px(36), DesignMetrics::px(36));
    // stateChanged() runs on a change, so the state the row starts in is applied here.
    _tick->setVisible(tickShown(currentState()));
    auto* row = new platform::HorizontalLayout;
    row->setPaddings(DesignMetrics::px(30), 0, DesignMetrics::px(30), 0);
    row->setGap(DesignMetrics::px(20));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_label);
    row->addWidget(_tick);
    setLayout(row);
}

void ListItemRenderer::dataChanged() { _label->setText(label()); }

void ListItemRenderer::stateChanged(const QString&, const QString& newState) { _tick->setVisible(tickShown(newState)); }

QSize ListItemRenderer::measure() const {
    // The text plus 116: the tick's 36, paddings of 30 on both sides and the gap of 20, counted
    // even while the tick is hidden.
    return QSize(_label->sizeHint().width() + DesignMetrics::px(36 + 80), DesignMetrics::px(ROW_HEIGHT));
}

void ListItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFFFFFF));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE0E2E4));
}
