#include "components/BackButton.h"

#include "ServiceHelpers.h"
#include "platform/ui/MouseEvent.h"

BackButton::BackButton(const char* owner, std::function<void()> onBack, QWidget* parent) : platform::Button(parent) {
    setObjectName(QStringLiteral("btnBack"));
    setStyleName(QStringLiteral("actionBarButton"));
    setLabel(QStringLiteral("\u2039 ") + resourceText("Back"));
    addEventListener(platform::MouseEvent::CLICK, [owner, onBack = std::move(onBack)](platform::Event&) {
        runGuarded(owner, "Back", onBack);
    }, this);
}
