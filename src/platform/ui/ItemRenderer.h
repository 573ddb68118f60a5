#pragma once

#include "platform/ui/UIComponent.h"

#include <QPointer>
#include <functional>

namespace platform {

class ItemRendererOwner;

// A row of a list. Rows are recycled: the list gives one row the data of one item after another
// as it scrolls, so a row keeps nothing of an item beyond data(), itemIndex() and label().
// Override dataChanged() to show a new item, stateChanged() to follow the states.
//
// States: "normal", "hovered", "selected", and the same with "AndShowsCaret" while the row holds
// the list's caret ("normalAndShowsCaret", ...). isDown() is true while the row is pressed.
// With autoDrawBackground on (the default) the row paints its background in the style
// selectionColor when selected, downColor when pressed, rollOverColor when hovered, else
// contentBackgroundColor; it then paints its label with the paddings paddingLeft, paddingTop,
// paddingRight and paddingBottom (design pixels). Off, it paints nothing itself.
//
// A row raises its commands on owner(), the list, so a screen listens there once for all rows.
class ItemRenderer : public UIComponent {
    Q_OBJECT
public:
    explicit ItemRenderer(QWidget* parent = nullptr);

    QVariant data() const { return _data; }
    void setData(const QVariant& data);
    int itemIndex() const { return _itemIndex; }
    void setItemIndex(int index) { _itemIndex = index; }
    QString label() const { return _label; }
    void setLabel(const QString& label);

    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    bool showsCaret() const { return _showsCaret; }
    void setShowsCaret(bool showsCaret);
    bool isHovered() const { return _hovered; }
    bool isDown() const { return _down; }
    void setDown(bool down);
    QString currentState() const;

    bool autoDrawBackground() const { return _autoDrawBackground; }
    void setAutoDrawBackground(bool draw);

    UIComponent* owner() const;
    void setRendererOwner(ItemRendererOwner* owner) { _owner = owner; }

Q_SIGNALS:
    void stateChangedSignal(const QString& state);

protected:
    virtual void dataChanged() {}
    virtual void stateChanged(const QString& oldState, const QString& newState);
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter& painter);
    QMargins paddings() const;  // device pixels
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void changeState(const std::function<void()>& change);

    QVariant _data;
    int _itemIndex = -1;
    QString _label;
    bool _selected = false;
    bool _showsCaret = false;
    bool _hovered = false;
    bool _down = false;
    bool _autoDrawBackground = true;
    QPoint _pressAt;
    ItemRendererOwner* _owner = nullptr;
};

} // namespace platform
