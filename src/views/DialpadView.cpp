#include "views/DialpadView.h"

#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

DialpadView::DialpadView() {
    setObjectName(QStringLiteral("DialpadView"));
    setTitle(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Dialpad_Title")));
    auto* label = new platform::Label(title(), this);
    label->setStyleName(QStringLiteral("placeholderText"));
    label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    label->setPercentHeight(100);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(label);
    // The navigator hands the data over after construction, before the screen is created.
    addEventListener(UIComponent::CREATION_COMPLETE, [this, label](platform::Event&) {
        if (data().isValid() && !data().toString().isEmpty()) label->setText(data().toString());
    }, this);
}
