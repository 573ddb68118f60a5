#pragma once

#include "dto/ChatConversation.h"
#include "formatters/CallDateFormatter.h"
#include "platform/ui/ItemRenderer.h"

#include <QPointer>

namespace platform {
class BitmapImage;
class Button;
class Label;
class Timer;
class UIComponent;
} // namespace platform

// A row of the chat list, 122 design pixels high: the other user's name with an unread mark, the
// last message and its time. Swiped to the left it uncovers a Hide button. A tap on a closed row
// raises "select", on the Hide button "hide" (ListItemCommandEvent on the list); a tap on an open
// row closes it. Only one row at a time is left dragged open by a new drag.
class ChatConversationItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 122;
    static constexpr int HIDE_BUTTON_WIDTH = 180;
    static constexpr int DRAG_THRESHOLD = 10;
    static constexpr int HIDE_BUTTON_REVEAL_MS = 800;

    explicit ChatConversationItemRenderer(QWidget* parent = nullptr);

    platform::UIComponent* itemContainer() const { return _itemContainer; }
    platform::Button* btnHide() const { return _btnHide; }
    platform::BitmapImage* iconUnreadIndicator() const { return _iconUnreadIndicator; }
    platform::Label* nameLabel() const { return _lblName; }
    platform::Label* messageLabel() const { return _lblMessage; }
    platform::Label* timeLabel() const { return _lblTime; }
    bool isOpen() const { return _open; }
    bool isDragging() const { return _dragging; }
    // Open: the container moved left by the Hide button's width; closed: at rest.
    void setOpen(bool open);

    // The row dragged last, across all rows of the application.
    static ChatConversationItemRenderer* currentDragItem();

    CallDateFormatter dateFormatter;

protected:
    void dataChanged() override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void raise(const QString& command);
    void placeContainer(int offset);
    QString timeText(const ChatConversation& c) const;

    platform::UIComponent* _itemContainer;
    platform::Button* _btnHide;
    platform::BitmapImage* _iconUnreadIndicator;
    platform::Label* _lblName;
    platform::Label* _lblMessage;
    platform::Label* _lblTime;
    platform::BitmapImage* _chevron;
    QPointer<platform::Timer> _revealTimer;
    bool _open = false;
    bool _dragging = false;
    bool _pressed = false;
    bool _scrolling = false;
    int _offset = 0;  // the container's position, 0 or less
    QPoint _touchStart;
    int _offsetAtStart = 0;
};
