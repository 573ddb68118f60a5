#include "views/CallHistoryView.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "Main.h"
#include "User.h"
#include "views/NotificationViewNavigator.h"

CallHistoryView::CallHistoryView() {
    setObjectName(QStringLiteral("CallHistoryView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("CallHistory_Title")));
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    label->setPercentHeight(100);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(label);
}

void CallHistoryView::willDeactivate() {
    if (User* user = User::CurrentUser()) user->setMissedCallCount(0);
    if (Main::exists()) Main::Instance().tabHistory()->setBadge(0);
}
