#include "skins/CustomTabBarHorizontalLayout.h"

#include "logging/LogHelper.h"
#include "platform/ui/ButtonBarButton.h"

CustomTabBarHorizontalLayout::CustomTabBarHorizontalLayout(QWidget* parent) : ButtonBarHorizontalLayout(parent) {}

void CustomTabBarHorizontalLayout::prepareLayout() {
    // Half a row of buttons is no bad index: the pass after the last button is made hides them.
    if (!parentWidget() || !hiddenIndicies || buttonsBeingMade()) return;
    const QList<platform::ButtonBarButton*> all = buttons();
    for (int index : *hiddenIndicies) {
        if (index < 0 || index >= all.size()) {
            LogHelper::error(QStringLiteral("CustomTabBarHorizontalLayout.measure:  exception {0}, {1}"),
                             QStringLiteral("no button at index %1 of %2").arg(index).arg(all.size()), "");
            return;
        }
        platform::ButtonBarButton* button = all.at(index);
        if (button->includeInLayout()) button->setIncludeInLayout(false);
        if (!button->isHidden()) button->hide();
    }
}
