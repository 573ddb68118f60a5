#include "views/presence/EditProfile.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

EditProfile::EditProfile() {
    setObjectName(QStringLiteral("EditProfile"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Presence_EditProfile")));
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    label->setPercentHeight(100);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(label);
}
