#pragma once

#include "platform/ui/ItemRenderer.h"

namespace platform {
class Label;
}

// A row of the prompt popup's pick list: one text, 90 high (the prompt sizes itself from 90 per
// item). The list draws its hover and selection background; the row's states change nothing else.
class PromptListItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 90;

    explicit PromptListItemRenderer(QWidget* parent = nullptr);

    platform::Label* labelDisplay() const { return _label; }

protected:
    void dataChanged() override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::Label* _label;
};
