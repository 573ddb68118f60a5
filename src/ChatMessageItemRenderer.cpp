/*
 * Draws one row of a conversation by hand, either a header in a pill or a message bubble with its
 * time below. dataChanged picks the kind from the exact type of the data and drops the cached text
 * layout. For messages, heightForWidth and msgBox then call layOut, which rebuilds the layout only
 * when the data or the width has changed, and paintEvent draws from it. Measuring and painting
 * thus share one set of numbers, which keeps the bubble inside its row.
 */
#include "ChatMessageItemRenderer.h"

#include "User.h"
#include "platform/ui/DesignMetrics.h"
#include "util/Helpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

using platform::DesignMetrics;

namespace {

const QColor kOwnFill(0x2A6FC9);
const QColor kOtherFill(0xFFFFFF);
const QColor kOwnText(0xFFFFFF);
const QColor kOtherText(0x1B2A41);
const QColor kTime(0x6F7D91);
const QColor kHeaderText(0x56657A);
const QColor kHeaderFill(0xE2E7EE);
const QColor kBorder(0xDCE2EA);

QFont designFont(int designSize, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // Qt accepts only pixel sizes above zero, so a size scaled down to nothing is raised to 1.
    f.setPixelSize(std::max(1, DesignMetrics::px(designSize)));
    f.setBold(bold);
    return f;
}

} // namespace

// The fonts are scaled once, here; a later change of scale would not reach an existing row.
ChatMessageItemRenderer::ChatMessageItemRenderer(QWidget* parent)
    : ItemRenderer(parent), _textFont(designFont(28)), _smallFont(designFont(20)), _headerFont(designFont(22, true)) {
    setObjectName(QStringLiteral("ChatMessageItemRenderer"));
    setAutoDrawBackground(false);
}

void ChatMessageItemRenderer::dataChanged() {
    const QVariant d = data();
    _layout.reset();
    _layoutWidth = -1;
    _own = false;
    if (d.metaType() == QMetaType::fromType<ChatMessage>()) {
        _kind = Kind::Message;
        _message = d.value<ChatMessage>();
        _time = Helpers::formatTime(_message.LocalSentDate);
        const User* me = User::CurrentUser();
        // Without a current user or a sender id the message counts as the other side's. The check
        // for an empty id keeps two empty ids from matching.
        _own = me && !_message.SenderID.isEmpty() && _message.SenderID == me->ID();
    } else if (d.metaType() == QMetaType::fromType<QString>()) {
        _kind = Kind::Header;
        _header = d.toString();
    } else {
        _kind = Kind::Empty;
        _header.clear();
        _message = ChatMessage();
        _time.clear();
    }
    // The height depends on the text, so the surrounding layout has to ask for it again, besides
    // the repaint.
    updateGeometry();
    update();
}

// Const because measuring calls it; it changes only the mutable cache. Results hold for the last
// width asked for, so callers must pass theirs before they read _textSize or _layout.
void ChatMessageItemRenderer::layOut(int width) const {
    if (_layout && _layoutWidth == width) return;
    _layoutWidth = width;
    // At scale 1 a row 750 wide gives 585 - 36 - 24 = 525 for the text. In a very narrow row the
    // lower limit of 60 takes over.
    const int maxText = std::max(DesignMetrics::px(60), width * BUBBLE_MAX_PERCENT / 100 - 2 * DesignMetrics::px(BUBBLE_PADDING) -
                                                            DesignMetrics::px(ROW_PADDING));
    _layout = std::make_unique<QTextLayout>(_message.Message, _textFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(_message.Message.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeading);
    // Line breaks in the message are its own; other control characters draw as nothing.
    _layout->setTextOption(option);
    // Breaks the text into lines of the given width, stacks them from 0 downwards and returns the
    // total height; the widest line is reported through the pointer.
    const auto lines = [this](qreal lineWidth, qreal* widest) {
        _layout->beginLayout();
        qreal y = 0;
        for (;;) {
            QTextLine line = _layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            *widest = std::max(*widest, line.naturalTextWidth());
        }
        _layout->endLayout();
        return y;
    };
    qreal widest = 0;
    qreal height = lines(maxText, &widest);
    // Laid out again at the widest line's width, so that right-to-left lines stand against
    // their bubble's right edge.
    widest = std::ceil(widest);
    // The width was rounded up first, so a line that just fitted does not break anew. Text with no
    // width, or already as wide as allowed, needs no second pass.
    if (widest > 0 && widest < maxText) {
        qreal again = 0;
        height = lines(widest, &again);
    }
    const qreal y = height;
    // Whole pixels, so that the int casts in bubbleHeight and msgBox cut nothing off.
    _textSize = QSizeF(std::ceil(widest), std::ceil(y));
}

int ChatMessageItemRenderer::bubbleHeight() const {
    return int(_textSize.height()) + 2 * DesignMetrics::px(BUBBLE_PADDING);
}

int ChatMessageItemRenderer::heightForWidth(int width) const {
    switch (_kind) {
    case Kind::Header:
        return DesignMetrics::px(HEADER_HEIGHT);
    case Kind::Message: {
        layOut(width);
        const QFontMetrics small(_smallFont);
        // The first 10 is the bubble's top in msgBox and the 6 is the gap above the time in
        // paintEvent; a change here must be made there too.
        return DesignMetrics::px(10) + bubbleHeight() + DesignMetrics::px(6) + small.height() + DesignMetrics::px(12);
    }
    case Kind::Empty:
        break;
    }
    return DesignMetrics::px(HEADER_HEIGHT);
}

QSize ChatMessageItemRenderer::measure() const {
    // A row that has no width yet is measured as if it were 750 design pixels wide.
    const int w = width() > 0 ? width() : DesignMetrics::px(750);
    return {w, heightForWidth(w)};
}

QRect ChatMessageItemRenderer::msgBox() const {
    if (_kind != Kind::Message) return {};
    // Measuring may have left the cache at another width; this brings it back to the row's real
    // one.
    layOut(width());
    const int pad = DesignMetrics::px(BUBBLE_PADDING);
    const int w = int(_textSize.width()) + 2 * pad;
    const int side = DesignMetrics::px(ROW_PADDING);
    // With a row of 750 and text 200 wide, the bubble is 236 wide: an own message starts at 750 -
    // 24 - 236 = 490, another's at 24.
    const int x = _own ? width() - side - w : side;
    return {x, DesignMetrics::px(10), w, bubbleHeight()};
}

void ChatMessageItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_kind == Kind::Header) {
        p.setFont(_headerFont);
        const QFontMetrics fm(_headerFont);
        const int textWidth = fm.horizontalAdvance(_header);
        const int pillH = fm.height() + DesignMetrics::px(14);
        // Centred with 22 on each side of the text: for a text of 100 in a row of 750, the pill
        // runs from 303 and is 144 wide.
        const QRect pill((width() - textWidth) / 2 - DesignMetrics::px(22), (height() - pillH) / 2,
                         textWidth + DesignMetrics::px(44), pillH);
        p.setPen(Qt::NoPen);
        p.setBrush(kHeaderFill);
        p.drawRoundedRect(pill, pillH / 2.0, pillH / 2.0);
        p.setPen(kHeaderText);
        p.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, _header);
        return;
    }
    if (_kind != Kind::Message) return;
    // Must come before the text is drawn, since msgBox makes sure that _layout exists and fits the
    // present width.
    const QRect box = msgBox();
    const qreal radius = DesignMetrics::px(22);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(box), radius, radius);
    p.setPen(_own ? Qt::NoPen : QPen(kBorder, 1));
    p.setBrush(_own ? kOwnFill : kOtherFill);
    p.drawPath(bubble);
    p.setPen(_own ? kOwnText : kOtherText);
    const int pad = DesignMetrics::px(BUBBLE_PADDING);
    _layout->draw(&p, QPointF(box.left() + pad, box.top() + pad));
    p.setFont(_smallFont);
    p.setPen(kTime);
    const QFontMetrics small(_smallFont);
    // QRect::bottom() is the last row inside the box, hence the 1. The rectangle spans the row,
    // and the alignment puts the time on the bubble's side.
    const QRect timeRect(DesignMetrics::px(ROW_PADDING) + DesignMetrics::px(6), box.bottom() + 1 + DesignMetrics::px(6),
                         width() - 2 * DesignMetrics::px(ROW_PADDING) - DesignMetrics::px(12), small.height());
    p.drawText(timeRect, (_own ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, _time);
}

void ChatMessageItemRenderer::mouseReleaseEvent(QMouseEvent* event) {
    // A tap on a message does nothing: the list hears no tap.
    setDown(false);
    // Accepted, so that Qt does not pass the release on to the parent widget.
    event->accept();
}
