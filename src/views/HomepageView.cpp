#include "views/HomepageView.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

HomepageView::HomepageView() {
    setObjectName(QStringLiteral("HomepageView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Homepage_Title")));
    auto* layout = new platform::VerticalLayout(this);
    layout->setMainAlign(platform::BoxLayout::Align::Center);
    layout->setCrossAlign(platform::BoxLayout::Align::Center);
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    layout->addWidget(label);
}
