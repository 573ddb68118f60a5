/*
 * Shows one number of a contact with its label and a dial icon, and reports a tap to the owning
 * list as a "select" command; the row does not dial itself. dataChanged fills the two labels from
 * the row's data, while the down state drives the fill colour. The parts let mouse events through,
 * so the whole row acts as one target and mouseReleaseEvent alone decides what counts as a tap.
 */
#include "ContactNumberRenderer.h"

#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "dto/ContactNumber.h"
#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/VerticalLayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <exception>

using platform::DesignMetrics;

ContactNumberRenderer::ContactNumberRenderer(QWidget* parent)
    : ItemRenderer(parent), _lblNumber(new platform::Label), _lblLabel(new platform::Label), _icon(new platform::BitmapImage) {
    setObjectName(QStringLiteral("ContactNumberRenderer"));
    setAutoDrawBackground(false);
    _lblNumber->setObjectName(QStringLiteral("lblNumber"));
    _lblNumber->setStyleName(QStringLiteral("contactNumberText"));
    _lblNumber->setPercentWidth(100);
    _lblLabel->setObjectName(QStringLiteral("lblLabel"));
    _lblLabel->setStyleName(QStringLiteral("contactNumberLabel"));
    _lblLabel->setPercentWidth(100);
    _icon->setObjectName(QStringLiteral("imgDial"));
    _icon->setSource(Icons::Dial_64);
    _icon->setFixedSize(DesignMetrics::px(64), DesignMetrics::px(64));
    // The row's taps are its own: the parts inside must not take the press away from it.
    for (QWidget* part : {static_cast<QWidget*>(_lblNumber), static_cast<QWidget*>(_lblLabel), static_cast<QWidget*>(_icon)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* texts = new QWidget;
    // The wrapper needs this as well as the labels in it, or it would receive the press in the
    // gaps between them.
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new platform::VerticalLayout(texts);
    column->setGap(DesignMetrics::px(4));
    column->addWidget(_lblNumber);
    column->addWidget(_lblLabel);
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new platform::HorizontalLayout;
    row->setPaddings(DesignMetrics::px(30), 0, DesignMetrics::px(30), 0);
    row->setGap(DesignMetrics::px(20));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(texts);
    row->addWidget(_icon);
    setLayout(row);
}

void ContactNumberRenderer::dataChanged() {
    // Data that holds no number gives null, and the texts of the previous one are cleared.
    auto* number = data().value<ContactNumber*>();
    if (!number) {
        _lblNumber->setText(QString());
        _lblLabel->setText(QString());
        return;
    }
    // The display form is preferred, and the plain number stands in when that is empty.
    const QString shown = number->DisplayNumber().isEmpty() ? number->Number() : number->DisplayNumber();
    _lblNumber->setText(shown);
    _lblLabel->setText(number->LocalisedLabel());
}

// Repaints because paintEvent picks its fill by isDown().
void ContactNumberRenderer::stateChanged(const QString&, const QString&) { update(); }

QSize ContactNumberRenderer::measure() const {
    return QSize(DesignMetrics::px(300), DesignMetrics::px(ROW_HEIGHT));
}

void ContactNumberRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), isDown() ? QColor(0xDDE6EF) : QColor(0xFFFFFF));
    // The separator starts at the text's left padding and runs to the right edge.
    p.fillRect(QRect(DesignMetrics::px(30), height() - 1, width() - DesignMetrics::px(30), 1), QColor(0xE0E2E4));
}

void ContactNumberRenderer::mouseReleaseEvent(QMouseEvent* event) {
    // Taken before the base class handles the release, which may reset the down state.
    const bool tapped = event->button() == Qt::LeftButton && isDown() && rect().contains(event->position().toPoint());
    ItemRenderer::mouseReleaseEvent(event);
    if (!tapped) return;
    // Listeners run inside this call. Their standard exceptions are caught and logged here,
    // because Qt does not support exceptions passing through its event handling.
    try {
        if (platform::UIComponent* list = owner())
            list->dispatchEvent(ListItemCommandEvent(QStringLiteral("select"), true, true, data(), itemIndex()));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactNumberRenderer.select: exception - {0}"), e.what());
    }
}
