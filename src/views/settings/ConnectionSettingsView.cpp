#include "views/settings/ConnectionSettingsView.h"

#include "Main.h"
#include "logging/LogHelper.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

ConnectionSettingsView::ConnectionSettingsView() {
    setObjectName(QStringLiteral("ConnectionSettingsView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Settings_Connection_Title")));
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    label->setPercentHeight(100);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(label);
}

void ConnectionSettingsView::OnCertTrusted() {
    try {
        if (Main::exists()) Main::Instance().PopViewFromActiveTab();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ConnectionSettingsView.OnCertTrusted: exception {0}"), e.what());
    }
}
