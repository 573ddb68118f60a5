#pragma once

#include "platform/ui/Skin.h"

namespace platform {

// A pressable component with a label and an optional icon. Its skin states are "up", "over",
// "down" and "disabled". A press released over the button raises MouseEvent::CLICK on it.
// The icon is a path read through the content cache, or an image.
class Button : public SkinnableComponent {
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
public:
    explicit Button(QWidget* parent = nullptr);
    explicit Button(const QString& label, QWidget* parent = nullptr);

    QString label() const { return _label; }
    void setLabel(const QString& label);
    QString iconSource() const { return _iconSource; }
    void setIconSource(const QString& source);
    QImage icon() const { return _icon; }
    void setIcon(const QImage& icon);

    bool isDown() const { return _down; }
    bool isHovered() const { return _hovered; }
    QString getCurrentSkinState() const override;

    // Presses the button as a tap would, raising "click".
    void click();

Q_SIGNALS:
    void labelChanged();
    void iconChanged();

protected:
    Skin* createDefaultSkin() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Where a press counts as on the button, in its own coordinates.
    virtual bool hitTest(const QPoint& pos) const { return rect().contains(pos); }

private:
    QString _label;
    QString _iconSource;
    QImage _icon;
    bool _down = false;
    bool _pressed = false;
    bool _hovered = false;
};

} // namespace platform
