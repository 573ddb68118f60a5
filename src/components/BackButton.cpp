#include "components/BackButton.h"

#include "ServiceHelpers.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/MouseEvent.h"

BackButton::BackButton(const char* owner, std::function<void()> onBack, QWidget* parent) : platform::Button(parent) {
    setObjectName(QStringLiteral("btnBack"));
    setStyleName(QStringLiteral("actionBarButton"));
    // The chevron alone: the screen's title keeps the room, in every language.
    setLabel(QStringLiteral("\u2039"));
    setToolTip(resourceText("Back"));
    setStyle(QStringLiteral("fontSize"), 56);
    setMinimumWidth(platform::DesignMetrics::px(90));
    addEventListener(platform::MouseEvent::CLICK, [owner, onBack = std::move(onBack)](platform::Event&) {
        runGuarded(owner, "Back", onBack);
    }, this);
}
