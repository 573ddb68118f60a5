#pragma once

#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"

#include <QPointer>

#include "components/NotificationIcon.h"
#include "components/TabIconSource.h"

// A tab's stack of screens whose tab icon carries a badge number. The icon configured for the tab
// (iconSource) becomes the image of a NotificationIcon once the navigator's children exist; from
// then on that icon is what the tab button shows, and every badge change reaches it at once.
class NotificationViewNavigator : public platform::ViewNavigator, public TabIconSource {
    Q_OBJECT
    Q_PROPERTY(int Badge READ Badge WRITE setBadge NOTIFY badgeChanged)
public:
    explicit NotificationViewNavigator(QWidget* parent = nullptr);
    ~NotificationViewNavigator() override;

    // The number shown on the tab icon (the navigator's badge).
    int Badge() const { return badge(); }

    // The tab icon: the NotificationIcon once made, else null (the tab then shows iconSource).
    NotificationIcon* tabIcon() const override { return _tabIcon; }

    // When the active screen is the call history, lets it record that the user has seen it.
    void willDeactivate();

protected:
    void createChildren() override;

private:
    QPointer<NotificationIcon> _tabIcon;
};
