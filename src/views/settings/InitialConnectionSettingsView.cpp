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
    auto* layout = new platform::VerticalLayout(this);
    layout->setMainAlign(platform::BoxLayout::Align::Center);
    layout->setCrossAlign(platform::BoxLayout::Align::Center);
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    layout->addWidget(label);
}

void InitialConnectionSettingsView::OnCertTrusted() {
    try {
        LogHelper::info(QStringLiteral("InitialConnectionSettingsView.OnCertTrusted"));
        if (Main::exists()) Main::Instance().showHomepageTab();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("InitialConnectionSettingsView.OnCertTrusted: exception {0}"), e.what());
    }
}
