/*
 * Keeps a badge-carrying tab icon in step with the navigator's badge, from the creation of the
 * children until the navigator is destroyed.
 */
#include "views/NotificationViewNavigator.h"

#include "logging/LogHelper.h"
#include "platform/ui/ContentCache.h"
#include "views/CallHistoryView.h"
#include "components/NotificationIcon.h"

NotificationViewNavigator::NotificationViewNavigator(QWidget* parent) : ViewNavigator(parent) {
    // A change that comes before the icon exists is skipped here; createChildren() reads the
    // current badge when it makes the icon.
    connect(this, &ViewNavigator::badgeChanged, this, [this] {
        if (_tabIcon) _tabIcon->setBadge(badge());
    });
}

NotificationViewNavigator::~NotificationViewNavigator() {
    // A tab button may be holding the icon; it belongs to the navigator and goes with it.
    delete _tabIcon;
}

void NotificationViewNavigator::createChildren() {
    ViewNavigator::createChildren();
    try {
        auto* icon = new NotificationIcon(this);
        icon->hide();
        icon->setBadge(badge());
        if (!iconSource().isEmpty()) icon->setIcon(platform::ContentCache::shared().load(iconSource()));
        // Stored only once fully set up, and before iconChanged, so a listener that asks for
        // tabIcon() gets the finished icon. After an exception above, tabIcon() stays null.
        _tabIcon = icon;
        Q_EMIT iconChanged();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("NotificationViewNavigator.createChildren:  exception {0}, {1}"), e.what(), "");
    }
}

void NotificationViewNavigator::willDeactivate() {
    if (auto* history = qobject_cast<CallHistoryView*>(activeView())) history->willDeactivate();
}
