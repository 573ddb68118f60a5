#include "views/SoftphoneCallView.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "Main.h"
SoftphoneCallView::SoftphoneCallView() {
    setObjectName(QStringLiteral("SoftphoneCallView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Softphone_Title")));
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    label->setPercentHeight(100);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(label);
    setActionBarVisible(false);
    showCallBanner = false;
    addEventListener(UIComponent::ADDED_TO_STAGE, [](platform::Event&) {
        if (Main::exists()) Main::Instance().callScreenLoaded = true;
    }, this);
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [](platform::Event&) {
        if (Main::exists()) Main::Instance().callScreenLoaded = false;
    }, this);
}
