#pragma once

#include "platform/ui/ButtonBarButtonSkin.h"

#include <QPointer>

#include "components/NotificationIcon.h"

// The look of a tab button: a border graphic chosen by the state (up, down, selected, and
// selected while pressed), the tab's icon at the top (its NotificationIcon when the tab has one)
// and its label at the bottom. Paddings: 10 at the top; 10 at the bottom plus the bottom inset
// of screens whose longer side is 2436 pixels. Default size 200 by 58 (design pixels).
class TabBarButtonSkinBase : public platform::ButtonBarButtonSkin {
    Q_OBJECT
public:
    // The border graphics the tab skins draw.
    enum class BorderSkin { TabBorderSkin, TabSelectedBorderSkin };

    static constexpr int DEFAULT_WIDTH = 200;
    static constexpr int DEFAULT_HEIGHT = 58;
    static constexpr int PADDING_TOP = 10;
    static constexpr int PADDING_BOTTOM = 10;

    explicit TabBarButtonSkinBase(QWidget* parent = nullptr);
    ~TabBarButtonSkinBase() override;

    BorderSkin upBorderSkin = BorderSkin::TabBorderSkin;
    BorderSkin downBorderSkin = BorderSkin::TabBorderSkin;
    BorderSkin selectedBorderSkin = BorderSkin::TabSelectedBorderSkin;
    BorderSkin selectedDownBorderSkin = BorderSkin::TabBorderSkin;

    // What the current state shows.
    BorderSkin currentBorderSkin() const { return _border; }
    bool isLabelHighlighted() const { return _highlighted; }
    int paddingTop() const { return _paddingTop; }
    int paddingBottom() const { return _paddingBottom; }
    // The tab's badge icon while this button shows it.
    NotificationIcon* notificationIcon() const { return holdsIcon() ? _notificationIcon.data() : nullptr; }

protected:
    void attached() override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void adoptNotificationIcon();
    bool holdsIcon() const { return _notificationIcon && _notificationIcon->parentWidget() == this; }
    void drawBorder(QPainter& painter, BorderSkin border) const;

    int _paddingTop;
    int _paddingBottom;
    BorderSkin _border = BorderSkin::TabBorderSkin;
    bool _highlighted = false;
    QPointer<NotificationIcon> _notificationIcon;
    QPointer<QWidget> _iconOwner;
};
