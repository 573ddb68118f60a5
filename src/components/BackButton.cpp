#include "components/BackButton.h"

#include "platform/ui/ResourceManager.h"

BackButton::BackButton(QWidget* parent) : platform::Button(parent) {
    setObjectName(QStringLiteral("btnBack"));
    setStyleName(QStringLiteral("actionBarButton"));
    setLabel(QStringLiteral("\u2039 ") + platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Back")));
}
