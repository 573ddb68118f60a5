#include "views/ChatListView.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

ChatListView::ChatListView() {
    setObjectName(QStringLiteral("ChatListView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Chat_Title")));
    auto* layout = new platform::VerticalLayout(this);
    layout->setMainAlign(platform::BoxLayout::Align::Center);
    layout->setCrossAlign(platform::BoxLayout::Align::Center);
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    layout->addWidget(label);
}
