/*
 * Shows one conversation on a white face that lies over a Hide button, and turns mouse and touch
 * input into swipes, taps and commands. A press records the start point and offset, moves tell a
 * scroll of the list from a sideways drag, and the release settles the row open or closed or
 * raises a command on the owning list. _open and _offset carry the position between these steps:
 * setOpen changes both, placeContainer only the offset. A static pointer shared by the rows lets a
 * new drag close the row dragged before.
 */
#include "ChatConversationItemRenderer.h"

#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "util/Helpers.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

using platform::DesignMetrics;

namespace {

// The guarded pointer becomes null when the row is destroyed, so a later drag in another row
// cannot reach a dead one.
QPointer<ChatConversationItemRenderer>& lastDragged() {
    static QPointer<ChatConversationItemRenderer> row;
    return row;
}

// The container paints the row's white face over the Hide button.
class RowFace : public platform::UIComponent {
public:
    using UIComponent::UIComponent;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFFFFFF));
    }
};

} // namespace

ChatConversationItemRenderer::ChatConversationItemRenderer(QWidget* parent)
    : ItemRenderer(parent), _btnHide(new platform::Button(this)), _iconUnreadIndicator(new platform::BitmapImage),
      _lblName(new platform::Label), _lblMessage(new platform::Label), _lblTime(new platform::Label),
      _chevron(new platform::BitmapImage) {
    setObjectName(QStringLiteral("ChatConversationItemRenderer"));
    setAutoDrawBackground(false);
    // The formatter serves only messages from earlier days, where the date alone is shown;
    // timeText formats today's times separately.
    dateFormatter.includeTime = false;

    _btnHide->setObjectName(QStringLiteral("btnHide"));
    _btnHide->setStyleName(QStringLiteral("hideButton"));
    _btnHide->setLabel(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Chat_Hide")));
    _btnHide->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { raise(QStringLiteral("hide")); }, this);

    // Created after the button on purpose: Qt stacks later siblings on top, and that is what lets
    // the face cover the button.
    _itemContainer = new RowFace(this);
    _itemContainer->setObjectName(QStringLiteral("itemContainer"));
    // The row follows the finger itself; the container's children only show.
    _itemContainer->setAttribute(Qt::WA_TransparentForMouseEvents);

    _iconUnreadIndicator->setObjectName(QStringLiteral("iconUnreadIndicator"));
    _iconUnreadIndicator->setFixedSize(DesignMetrics::px(20), DesignMetrics::px(20));
    _lblName->setObjectName(QStringLiteral("lblName"));
    _lblName->setStyleName(QStringLiteral("chatRowName"));
    _lblName->setPercentWidth(100);
    _lblTime->setObjectName(QStringLiteral("lblTime"));
    _lblTime->setStyleName(QStringLiteral("chatRowTime"));
    _lblMessage->setObjectName(QStringLiteral("lblMessage"));
    _lblMessage->setStyleName(QStringLiteral("chatRowMessage"));
    _lblMessage->setPercentWidth(100);
    _chevron->setSource(Icons::Chevron_Right);
    _chevron->setFixedSize(DesignMetrics::px(36), DesignMetrics::px(36));

    auto* top = new QWidget;
    auto* topRow = new platform::HorizontalLayout(top);
    topRow->setGap(DesignMetrics::px(12));
    topRow->setCrossAlign(platform::BoxLayout::Align::Center);
    topRow->addWidget(_lblName);
    topRow->addWidget(_lblTime);
    auto* texts = new QWidget;
    auto* column = new platform::VerticalLayout(texts);
    column->setGap(DesignMetrics::px(8));
    column->setMainAlign(platform::BoxLayout::Align::Center);
    column->setCrossAlign(platform::BoxLayout::Align::Justify);
    column->addWidget(top);
    column->addWidget(_lblMessage);
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The layout belongs to the face and not to the row, so moving the face carries all the
    // contents along. The face and the button are placed by hand in resizeEvent.
    auto* row = new platform::HorizontalLayout(_itemContainer);
    row->setPaddings(DesignMetrics::px(22), 0, DesignMetrics::px(16), 0);
    row->setGap(DesignMetrics::px(16));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_iconUnreadIndicator);
    row->addWidget(texts);
    row->addWidget(_chevron);
}

// The pointer stays set after the drag has ended, so a result does not mean that a drag is
// running; isDragging() tells that.
ChatConversationItemRenderer* ChatConversationItemRenderer::currentDragItem() { return lastDragged().data(); }

// An invalid time gives an empty text. The limit is the start of today in local time: at 09:00, a
// message from 00:10 shows its time, while one from 23:50 the evening before shows its date.
QString ChatConversationItemRenderer::timeText(const ChatConversation& c) const {
    if (!c.LastMessageSent.isValid()) return QString();
    const QDateTime local = c.LastMessageSent.toLocalTime();
    const QDateTime midnight = platform::Clock::now().toLocalTime().date().startOfDay();
    // The cast is needed because this method is const while the formatter is called as a non-const
    // object.
    if (local < midnight) return const_cast<CallDateFormatter&>(dateFormatter).format(QVariant(c.LastMessageSent));
    return Helpers::formatTime(c.LastMessageSent);
}

void ChatConversationItemRenderer::dataChanged() {
    // A recycled row starts closed, whatever it showed before.
    _dragging = false;
    // Ends a gesture begun on the previous record: with _pressed cleared, further moves and the
    // release are ignored and cannot raise a command for the new one.
    _pressed = false;
    _scrolling = false;
    setOpen(false);
    _btnHide->setVisible(true);
    const QVariant d = data();
    // The exact type is required, not one that merely converts to it; with other data the row goes
    // blank.
    if (!d.canConvert<ChatConversation>() || d.metaType() != QMetaType::fromType<ChatConversation>()) {
        _iconUnreadIndicator->setSource(QString());
        _lblName->setText(QString());
        _lblMessage->setText(QString());
        _lblTime->setText(QString());
        return;
    }
    const ChatConversation c = d.value<ChatConversation>();
    _iconUnreadIndicator->setSource(QString());
    _lblName->setText(c.OtherUserName);
    if (c.TotalUnreadMessages > 0) _iconUnreadIndicator->setSource(Icons::Unread_20);
    _lblName->setStyleName(c.TotalUnreadMessages > 0 ? QStringLiteral("chatRowName chatRowUnread") : QStringLiteral("chatRowName"));
    // The list row is one line: the first line of the message stands for it.
    _lblMessage->setText(c.LastMessage.section(QLatin1Char('\n'), 0, 0).simplified());
    _lblTime->setText(timeText(c));
}

// Moves the face in one step from any position, so it also serves to settle a drag that stopped
// halfway.
void ChatConversationItemRenderer::setOpen(bool open) {
    _open = open;
    // Covered, the button must not take the taps that fall through the row's face.
    _btnHide->setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    placeContainer(open ? -DesignMetrics::px(HIDE_BUTTON_WIDTH) : 0);
}

void ChatConversationItemRenderer::placeContainer(int offset) {
    // The face never goes right of its rest position nor farther left than its own width. In a row
    // 750 wide, an offset of 40 becomes 0 and -900 becomes -750.
    _offset = std::clamp(offset, -width(), 0);
    // One pixel less than the row, so that the separator painted at the bottom stays visible.
    _itemContainer->setGeometry(_offset, 0, width(), height() - 1);
}

void ChatConversationItemRenderer::resizeEvent(QResizeEvent* event) {
    ItemRenderer::resizeEvent(event);
    const int w = DesignMetrics::px(HIDE_BUTTON_WIDTH);
    _btnHide->setGeometry(width() - w, 0, w, height() - 1);
    // An open row is set anew from the button's width, since an offset set while the row was still
    // narrow may have been clamped. Otherwise the present offset is kept, which preserves a drag
    // in progress.
    placeContainer(_open ? -w : _offset);
}

QSize ChatConversationItemRenderer::measure() const { return {DesignMetrics::px(300), DesignMetrics::px(ROW_HEIGHT)}; }

void ChatConversationItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFFFFFF));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE1E5EB));
}

// The command is dispatched on the list, with the data and index the row has at that moment. A row
// without an owner raises nothing.
void ChatConversationItemRenderer::raise(const QString& command) {
    platform::UIComponent* list = owner();
    if (!list) return;
    list->dispatchEvent(ListItemCommandEvent(command, true, true, data(), itemIndex()));
}

void ChatConversationItemRenderer::mousePressEvent(QMouseEvent* event) {
    // The right button toggles the row without a swipe. It leaves _pressed alone, and its release
    // is ignored later.
    if (event->button() == Qt::RightButton) {
        setOpen(!_open);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Touch begins: the Hide button stays covered until it is clear that the list is not scrolling.
    _btnHide->setVisible(false);
    _pressed = true;
    _dragging = false;
    _scrolling = false;
    _touchStart = event->position().toPoint();
    // A drag counts from here, so an open row at -180 that is pulled 50 to the right stands at
    // -130 and does not jump.
    _offsetAtStart = _offset;
    // A timer left over from an earlier press would show the button too early in this one.
    if (_revealTimer) _revealTimer->deleteLater();
    _revealTimer = platform::Timer::singleShot(HIDE_BUTTON_REVEAL_MS, this, [this] {
        if (!_scrolling) _btnHide->setVisible(true);
    });
    event->accept();
}

void ChatConversationItemRenderer::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressed || _scrolling) return;
    // Measured from the press and not from the last move, so the face stays under the finger
    // without adding up errors.
    const QPoint delta = event->position().toPoint() - _touchStart;
    if (!_dragging) {
        // A finger that goes up or down first is the list's scroll, not a swipe.
        if (std::abs(delta.y()) > QGuiApplication::styleHints()->startDragDistance() && std::abs(delta.y()) > std::abs(delta.x())) {
            // Holds until the release: a gesture once taken for a scroll cannot turn into a swipe.
            _scrolling = true;
            return;
        }
        // A drag starts to the left from any state, but to the right only on an open row. With a
        // threshold of 10 pixels, -10 is not enough and -11 is; +11 starts a drag only when the
        // row is open.
        if (-delta.x() <= DesignMetrics::px(DRAG_THRESHOLD) && !(_open && delta.x() > DesignMetrics::px(DRAG_THRESHOLD))) return;
        _dragging = true;
        _btnHide->setVisible(true);
        // Only the row dragged last is closed here; rows opened by other means are not tracked.
        if (ChatConversationItemRenderer* previous = lastDragged(); previous && previous != this) previous->setOpen(false);
        lastDragged() = this;
    }
    placeContainer(_offsetAtStart + delta.x());
}

void ChatConversationItemRenderer::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_pressed) return;
    _pressed = false;
    // After a scroll the row keeps its state and raises no command; only the button's visibility
    // is restored.
    if (_scrolling) {
        _scrolling = false;
        _btnHide->setVisible(true);
        return;
    }
    _btnHide->setVisible(true);
    if (_dragging) {
        _dragging = false;
        // The row stays open only if the button was wholly uncovered: with a width of 180, -180
        // opens and -179 falls back. An open row dragged to the right therefore closes, even from
        // -180 to -169.
        setOpen(-_offset >= DesignMetrics::px(HIDE_BUTTON_WIDTH));
        return;
    }
    if (!rect().contains(event->position().toPoint())) {
        // Pressed on the row and let go outside it: the pointer's way of uncovering Hide.
        setOpen(true);
        return;
    }
    if (_open) {
        // The open row's uncovered Hide button takes its own taps; a tap elsewhere closes it.
        if (_btnHide->geometry().contains(event->position().toPoint())) raise(QStringLiteral("hide"));
        else setOpen(false);
        return;
    }
    // What remains is a press and release inside a closed row, with neither drag nor scroll.
    raise(QStringLiteral("select"));
}
