#include "views/SoftphoneCallView.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "Main.h"
SoftphoneCallView::SoftphoneCallView() {
    setObjectName(QStringLiteral("SoftphoneCallView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Softphone_Title")));
    auto* layout = new platform::VerticalLayout(this);
    layout->setMainAlign(platform::BoxLayout::Align::Center);
    layout->setCrossAlign(platform::BoxLayout::Align::Center);
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    layout->addWidget(label);
    setActionBarVisible(false);
    addEventListener(UIComponent::ADDED_TO_STAGE, [](platform::Event&) {
        if (Main::exists()) Main::Instance().callScreenLoaded = true;
    }, this);
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [](platform::Event&) {
        if (Main::exists()) Main::Instance().callScreenLoaded = false;
    }, this);
}
