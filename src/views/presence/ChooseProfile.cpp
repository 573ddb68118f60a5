#include "views/presence/ChooseProfile.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

ChooseProfile::ChooseProfile() {
    setObjectName(QStringLiteral("ChooseProfile"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Presence_MyStatus")));
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    label->setPercentHeight(100);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(label);
}
