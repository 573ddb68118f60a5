#pragma once

#include "platform/ui/ButtonBarHorizontalLayout.h"

#include <QList>
#include <optional>

// The tab bar's layout: the buttons at hiddenIndicies are taken out of the layout (and out of
// sight) before every measurement, so the others share the bar as if they did not exist.
class CustomTabBarHorizontalLayout : public platform::ButtonBarHorizontalLayout {
    Q_OBJECT
public:
    explicit CustomTabBarHorizontalLayout(QWidget* parent = nullptr);

    // None by default: every button is laid out.
    std::optional<QList<int>> hiddenIndicies;

protected:
    void prepareLayout() override;
};
