#pragma once

#include "platform/ui/ItemRenderer.h"

namespace platform {
class Label;
}

// A row of the prompt popup's pick list: 90 high, one text with the row's item. The list draws
// the hover and selection highlighting.
class PromptListItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 90;

    explicit PromptListItemRenderer(QWidget* parent = nullptr);

    platform::Label* labelDisplay() const { return _labelDisplay; }

protected:
    void dataChanged() override;
    QSize measure() const override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::Label* _labelDisplay;
};
