#include "views/settings/SoftphoneSettingsView.h"

#include "ISoftphone.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

SoftphoneSettingsView::SoftphoneSettingsView() {
    setObjectName(QStringLiteral("SoftphoneSettingsView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Settings_Softphone_Title")));
    setTabBarVisible(false);
    auto* status = new platform::Label(this);
    status->setObjectName(QStringLiteral("lblStatus"));
    status->setStyleName(QStringLiteral("placeholderText"));
    status->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    status->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    status->setPercentHeight(100);
    status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (ISoftphone* softphone = ISoftphone::Instance()) status->setText(softphone->StatusText());
    contentLayout()->addWidget(status);
}
