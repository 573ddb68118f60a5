#include "views/HomepageView.h"

#include "Main.h"
#include "User.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

HomepageView::HomepageView() {
    setObjectName(QStringLiteral("HomepageView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Homepage_Title")));
    _label = new platform::Label(title(), this);
    _label->setStyleName(QStringLiteral("placeholderText"));
    _label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    _label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    _label->setPercentHeight(100);
    _label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(_label);

    addEventListener(UIComponent::ADDED_TO_STAGE, [this](platform::Event&) {
        if (Main::exists() && !Main::Instance().hasEventListener(Main::USER_CHANGED))
            Main::Instance().addEventListener(Main::USER_CHANGED, [this](platform::Event&) { onUserChanged(); }, this);
    }, this);
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [this](platform::Event&) {
        if (Main::exists()) Main::Instance().removeEventListeners(Main::USER_CHANGED, this);
    }, this);
}

void HomepageView::onUserChanged() {
    ++_userReloads;
    const User* user = User::CurrentUser();
    _label->setText(user && !user->FullName().isEmpty() ? user->FullName() : title());
}
