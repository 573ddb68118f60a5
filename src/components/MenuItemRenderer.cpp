/*
 * Fills a menu row from its item: dataChanged() sets the text and asks iconFunction for an icon,
 * stateChanged() shows the tick, and paintEvent() draws the background and a one-pixel line at the
 * bottom. The menu assigns iconFunction right after making the row, since it is read only when
 * data arrives.
 */
#include "components/MenuItemRenderer.h"

#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"

#include <QPainter>

using namespace platform;

MenuItemRenderer::MenuItemRenderer(QWidget* parent)
    : ItemRenderer(parent), _icon(new BitmapImage), _label(new Label), _tick(new BitmapImage) {
    setAutoDrawBackground(false);
    setFixedHeight(DesignMetrics::px(HEIGHT));
    auto* row = new HorizontalLayout(this);
    row->setPaddings(DesignMetrics::px(20), 0, DesignMetrics::px(20), 0);
    row->setGap(DesignMetrics::px(16));
    row->setCrossAlign(BoxLayout::Align::Center);
    _icon->setObjectName(QStringLiteral("swfIcon"));
    _icon->setFixedSize(DesignMetrics::px(36), DesignMetrics::px(36));
    _label->setPercentWidth(100);
    _tick->setSource(QStringLiteral(":/assets/icons/Tick_36.svg"));
    _tick->setFixedSize(DesignMetrics::px(36), DesignMetrics::px(36));
    _tick->hide();
    row->addWidget(_icon);
    row->addWidget(_label);
    row->addWidget(_tick);
}

QSize MenuItemRenderer::measure() const { return QSize(DesignMetrics::px(300), DesignMetrics::px(HEIGHT)); }

void MenuItemRenderer::dataChanged() {
    _label->setText(label());
    if (!iconFunction) return;
    QString source;
    try {
        // The text is already set, so an icon function that throws a std::exception costs the row
        // its icon and nothing more: source stays empty.
        source = iconFunction(data());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MenuItemRenderer.data:  exception {0}, {1}"), e.what(), "no stack trace");
    }
    if (!source.isEmpty()) _icon->setSource(source);
    // Decided anew for each item, so a reused row does not keep the previous item's icon; a source
    // that gave no image hides it too.
    _icon->setVisible(!source.isEmpty() && _icon->hasImage());
}

void MenuItemRenderer::stateChanged(const QString& oldState, const QString& newState) {
    ItemRenderer::stateChanged(oldState, newState);
    _tick->setVisible(newState.startsWith(u"selected"));
}

void MenuItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), styleColor(QStringLiteral("contentBackgroundColor"), Qt::white));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE0E2E4));
}
