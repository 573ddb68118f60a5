#include "components/EditableListItemRenderer.h"

#include "components/Icons.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"

#include <QPainter>

using platform::DesignMetrics;

namespace {
const QString kTick = QStringLiteral(":/assets/icons/Tick_36.svg");

bool tickShown(const QString& state) { return state.startsWith(u"selected"); }
} // namespace

EditableListItemRenderer::EditableListItemRenderer(QWidget* parent)
    : ItemRenderer(parent), _label(new platform::Label), _tick(new platform::BitmapImage),
      _btnInfo(new platform::Button) {
    setAutoDrawBackground(true);
    // The list draws the hover and selection; the style "listRow" keeps them light.
    setStyleName(QStringLiteral("listRow"));
    _label->setObjectName(QStringLiteral("labelDisplay"));
    _label->setPercentWidth(100);
    _tick->setObjectName(QStringLiteral("tick"));
    _tick->setSource(kTick);
    _tick->setFixedSize(DesignMetrics::px(36), DesignMetrics::px(36));
    _tick->setVisible(tickShown(currentState()));
    _btnInfo->setObjectName(QStringLiteral("btnInfo"));
    _btnInfo->setIconSource(Icons::Edit_48);
    // Only the picture shows: no fill behind it and no room kept around it.
    _btnInfo->setStyle(QStringLiteral("chromeColor"), QColor(0, 0, 0, 0));
    for (const char* side : {"paddingLeft", "paddingTop", "paddingRight", "paddingBottom"})
        _btnInfo->setStyle(QString::fromLatin1(side), 10);
    // The button takes the finger's press and lift itself, so the list never sees a tap on it and
    // the row is not selected by it.
    _btnInfo->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event& e) { onEditClick(e); }, this);

    auto* row = new platform::HorizontalLayout;
    row->setPaddings(DesignMetrics::px(30), 0, DesignMetrics::px(20), 0);
    row->setGap(DesignMetrics::px(20));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_label);
    row->addWidget(_tick);
    row->addWidget(_btnInfo);
    setLayout(row);
}

void EditableListItemRenderer::dataChanged() { _label->setText(label()); }

void EditableListItemRenderer::stateChanged(const QString&, const QString& newState) {
    _tick->setVisible(tickShown(newState));
}

QSize EditableListItemRenderer::measure() const {
    return QSize(_label->sizeHint().width() + DesignMetrics::px(36 + 68 + 90), DesignMetrics::px(ROW_HEIGHT));
}

void EditableListItemRenderer::paintEvent(QPaintEvent* event) {
    ItemRenderer::paintEvent(event);
    // A hairline between the rows.
    QPainter p(this);
    p.fillRect(QRect(0, height() - std::max(1, DesignMetrics::px(1)), width(), std::max(1, DesignMetrics::px(1))),
               styleColor(QStringLiteral("borderColor"), QColor(0xE0E2E4)));
}

void EditableListItemRenderer::onEditClick(platform::Event& event) {
    event.stopImmediatePropagation();
    platform::ItemClickEvent edit(ITEM_EDIT, itemIndex(), data(), this);
    if (platform::UIComponent* list = owner()) list->dispatchEvent(edit);
}
