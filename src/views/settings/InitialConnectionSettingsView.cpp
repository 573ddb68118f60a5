#include "views/settings/InitialConnectionSettingsView.h"

#include "Main.h"
#include "logging/LogHelper.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

InitialConnectionSettingsView::InitialConnectionSettingsView() {
    setObjectName(QStringLiteral("InitialConnectionSettingsView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Settings_Connection_Title")));
    setTabBarVisible(false);
    connectionWarningEnabled = false;
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    label->setPercentHeight(100);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(label);
}

void InitialConnectionSettingsView::OnCertTrusted() {
    try {
        LogHelper::info(QStringLiteral("InitialConnectionSettingsView.OnCertTrusted"));
        if (Main::exists()) Main::Instance().showHomepageTab();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("InitialConnectionSettingsView.OnCertTrusted: exception {0}"), e.what());
    }
}
