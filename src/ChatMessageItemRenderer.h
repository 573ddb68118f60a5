#pragma once

#include "dto/ChatMessage.h"
#include "platform/ui/ItemRenderer.h"

#include <QTextLayout>
#include <memory>

// A row of a conversation: either a date header (a text) or one message in a bubble with its time
// of day under it. The user's own messages stand at the right in one fill, the other user's at
// the left in another; each bubble keeps a gap of 30 design pixels on its open side. Message texts
// are plain text whatever they hold, wrapped at word boundaries or, for a word longer than the
// bubble, anywhere. The row is drawn, not built of widgets, so that long conversations scroll
// on few, cheap rows; it draws no selection and ignores taps.
class ChatMessageItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int HEADER_HEIGHT = 72;
    static constexpr int SIDE_GAP = 30;
    static constexpr int ROW_PADDING = 24;
    static constexpr int BUBBLE_PADDING = 18;
    static constexpr int BUBBLE_MAX_PERCENT = 78;

    explicit ChatMessageItemRenderer(QWidget* parent = nullptr);

    // What the row shows, for the list's readers.
    bool showsHeader() const { return _kind == Kind::Header; }
    bool showsMessage() const { return _kind == Kind::Message; }
    bool isOwn() const { return _own; }
    QString lblGroupHeader() const { return _kind == Kind::Header ? _header : QString(); }
    QString lblLabelData() const { return _kind == Kind::Message ? _message.Message : QString(); }
    QString lblTimestamp() const { return _kind == Kind::Message ? _time : QString(); }
    // Where the bubble lies in the row (device pixels); empty for a header.
    QRect msgBox() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void dataChanged() override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Kind { Empty, Header, Message };
    // Lays the message out for a row width (kept until the data or the width changes).
    void layOut(int width) const;
    int bubbleHeight() const;

    Kind _kind = Kind::Empty;
    QString _header;
    ChatMessage _message;
    QString _time;
    bool _own = false;
    QFont _textFont;
    QFont _smallFont;
    QFont _headerFont;
    mutable std::unique_ptr<QTextLayout> _layout;
    mutable int _layoutWidth = -1;
    mutable QSizeF _textSize;
};
