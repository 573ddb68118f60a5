#pragma once

#include "platform/ui/Viewport.h"

namespace platform {

// A scrollable container: its children sit in content(), laid out by content()'s layout (a
// VerticalLayout until another is set) at the viewport's width and at their own measured height.
class Group : public Viewport {
    Q_OBJECT
public:
    explicit Group(QWidget* parent = nullptr);

    UIComponent* content() const { return _content; }
    void addElement(QWidget* widget);
    int contentHeight() const override;

protected:
    void scrollPositionChanged() override;
    void updateDisplayList(int width, int height) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    UIComponent* _content;
};

} // namespace platform
