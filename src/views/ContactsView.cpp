#include "views/ContactsView.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

ContactsView::ContactsView() {
    setObjectName(QStringLiteral("ContactsView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Contacts_Title")));
    auto* layout = new platform::VerticalLayout(this);
    layout->setMainAlign(platform::BoxLayout::Align::Center);
    layout->setCrossAlign(platform::BoxLayout::Align::Center);
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    layout->addWidget(label);
}
