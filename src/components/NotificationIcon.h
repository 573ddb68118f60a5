#pragma once

#include "platform/ui/UIComponent.h"

#include <QImage>

namespace platform {
class BitmapImage;
class Label;
} // namespace platform

// A tab's icon with its badge: the tab's own image and, at its top right corner, a round mark
// sized to the badge number that grows to the right, so a long number never hides the image. A
// badge of 0 shows no mark. The background is fully transparent.
class NotificationIcon : public platform::UIComponent {
    Q_OBJECT
    Q_PROPERTY(QImage Icon READ Icon WRITE setIcon NOTIFY IconChanged)
    Q_PROPERTY(double Badge READ Badge WRITE setBadge NOTIFY BadgeChanged)
public:
    // Design pixels: the image, and the room the icon takes with its mark.
    static constexpr int ICON_SIZE = 48;
    static constexpr int WIDTH = 140;
    static constexpr int MARK_HEIGHT = 30;
    // How far the mark reaches over the image's right edge.
    static constexpr int MARK_OVERLAP = 12;
    static constexpr int HEIGHT = 52;

    explicit NotificationIcon(QWidget* parent = nullptr);

    QImage Icon() const { return _icon; }
    void setIcon(const QImage& icon);
    double Badge() const { return _badge; }
    void setBadge(double badge);

    platform::UIComponent* grpContainer() const { return _grpContainer; }
    platform::BitmapImage* iconDisplay() const { return _iconDisplay; }
    platform::UIComponent* grpNotification() const { return _grpNotification; }
    platform::Label* badgeLabel() const { return _badgeLabel; }
    // The badge number as the mark shows it.
    QString badgeText() const;

Q_SIGNALS:
    void IconChanged();
    void BadgeChanged();

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;

private:
    void redraw();

    QImage _icon;
    double _badge = 0;
    platform::UIComponent* _grpContainer;
    platform::BitmapImage* _iconDisplay;
    platform::UIComponent* _grpNotification;
    platform::Label* _badgeLabel;
};
