/*
 * Sets up a chevron button with a translated tooltip and, in the second constructor, ties its
 * click to a guarded action.
 */
#include "components/BackButton.h"

#include "ServiceHelpers.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/MouseEvent.h"

BackButton::BackButton(QWidget* parent) : platform::Button(parent) {
    setObjectName(QStringLiteral("btnBack"));
    setStyleName(QStringLiteral("actionBarButton"));
    setLabel(QStringLiteral("\u2039"));
    setToolTip(resourceText("Back"));
    setStyle(QStringLiteral("fontSize"), 56);
    setMinimumWidth(platform::DesignMetrics::px(90));
}

BackButton::BackButton(const char* owner, std::function<void()> onBack, QWidget* parent) : BackButton(parent) {
    // The closure keeps owner as a bare pointer, so the text must outlive the button, as a string
    // literal does.
    addEventListener(platform::MouseEvent::CLICK, [owner, onBack = std::move(onBack)](platform::Event&) {
        runGuarded(owner, "Back", onBack);
    }, this);
}
