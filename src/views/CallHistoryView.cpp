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
    auto* layout = new platform::VerticalLayout(this);
    layout->setMainAlign(platform::BoxLayout::Align::Center);
    layout->setCrossAlign(platform::BoxLayout::Align::Center);
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    layout->addWidget(label);
}

void CallHistoryView::willDeactivate() {
    if (User* user = User::CurrentUser()) user->setMissedCallCount(0);
    if (Main::exists()) Main::Instance().tabHistory()->setBadge(0);
}
