/*
 * Lays out one list row and keeps its two texts in step with the entry the row holds. When the
 * row's data changes, dataChanged moves the signal connections to the new entry and showTexts
 * reads both texts afresh; later changes to that entry run showTexts again. A release inside the
 * pressed row becomes a command event sent to the owning list.
 */
#include "OutsideNumberRenderer.h"

#include "components/ListItemCommandEvent.h"
#include "dto/ContactNumber.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"

#include <QMouseEvent>
#include <QPainter>

using platform::DesignMetrics;

namespace {
const QString kChevron = QStringLiteral(":/assets/icons/Chevron_Right.svg");
} // namespace

OutsideNumberRenderer::OutsideNumberRenderer(QWidget* parent)
    : ItemRenderer(parent), _number(new platform::Label), _label(new platform::Label), _chevron(new platform::BitmapImage) {
    // The list draws the pressed, hovered and selected backgrounds in the colours of "listRow".
    setAutoDrawBackground(true);
    setStyleName(QStringLiteral("listRow"));
    _number->setObjectName(QStringLiteral("numberDisplay"));
    _number->setStyleName(QStringLiteral("itemRow"));
    _number->setStyle(QStringLiteral("paddingLeft"), 0);
    _number->setStyle(QStringLiteral("paddingRight"), 0);
    _number->setPercentWidth(100);
    _label->setObjectName(QStringLiteral("labelDisplay"));
    _label->setStyleName(QStringLiteral("itemRow secondaryInfo"));
    _label->setStyle(QStringLiteral("paddingLeft"), 0);
    _label->setStyle(QStringLiteral("paddingRight"), 0);
    _label->setStyle(QStringLiteral("textAlign"), QStringLiteral("right"));
    _chevron->setObjectName(QStringLiteral("chevron"));
    _chevron->setSource(kChevron);
    _chevron->setFixedSize(DesignMetrics::px(36), DesignMetrics::px(36));

    auto* row = new platform::HorizontalLayout;
    row->setPaddings(DesignMetrics::px(30), 0, DesignMetrics::px(20), 0);
    row->setGap(DesignMetrics::px(16));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_number);
    row->addWidget(_label);
    row->addWidget(_chevron);
    setLayout(row);
}

// Null when the row's data holds no ContactNumber pointer, so callers must check it.
ContactNumber* OutsideNumberRenderer::number() const { return data().value<ContactNumber*>(); }

void OutsideNumberRenderer::dataChanged() {
    // Rows are recycled: follow only the entry shown now.
    disconnect(_numberWatch);
    disconnect(_labelWatch);
    // Without an entry nothing is connected, and showTexts blanks both labels so a recycled row
    // keeps no old text.
    if (ContactNumber* n = number()) {
        _numberWatch = connect(n, &ContactNumber::NumberChanged, this, [this] { showTexts(); });
        _labelWatch = connect(n, &ContactNumber::labelChanged, this, [this] { showTexts(); });
    }
    showTexts();
}

void OutsideNumberRenderer::showTexts() {
    ContactNumber* n = number();
    _number->setText(n ? n->Number() : QString());
    _label->setText(n ? n->Label() : QString());
    _label->setVisible(!_label->text().isEmpty());
}

QSize OutsideNumberRenderer::measure() const {
    // The 36 is the chevron. The 100 covers the paddings (30 + 20) and two gaps of 16, 82 in all,
    // and leaves 18 spare.
    return QSize(_number->sizeHint().width() + _label->sizeHint().width() + DesignMetrics::px(36 + 100),
                 DesignMetrics::px(ROW_HEIGHT));
}

void OutsideNumberRenderer::paintEvent(QPaintEvent* event) {
    ItemRenderer::paintEvent(event);
    // A hairline between the rows.
    QPainter p(this);
    // At least one pixel, so the line survives a scale at which px(1) comes to 0.
    const int line = std::max(1, DesignMetrics::px(1));
    p.fillRect(QRect(0, height() - line, width(), line), styleColor(QStringLiteral("borderColor"), QColor(0xE1E5EB)));
}

void OutsideNumberRenderer::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the base handler runs, as that may clear the pressed state. A finger that slides
    // off the row before lifting gives no tap.
    const bool tapped = event->button() == Qt::LeftButton && isDown() && rect().contains(event->position().toPoint());
    ItemRenderer::mouseReleaseEvent(event);
    if (!tapped) return;
    if (platform::UIComponent* list = owner()) {
        // The event lives on the stack, so a listener must not keep its address.
        ListItemCommandEvent command(SELECT, true, true, data(), itemIndex());
        list->dispatchEvent(command);
    }
}
