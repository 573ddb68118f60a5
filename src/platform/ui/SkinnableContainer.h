#pragma once

#include "platform/ui/Skin.h"

namespace platform {

// A skinnable box whose children live in its content group. Add children with addElement (or
// give the content group a layout); the skin places the content group and draws what is around
// it. The content group belongs to the container and moves into each new skin.
class SkinnableContainer : public SkinnableComponent {
    Q_OBJECT
public:
    explicit SkinnableContainer(QWidget* parent = nullptr);

    UIComponent* contentGroup() const { return _contentGroup; }
    // Adds widget at the end of the content group's layout (a VerticalLayout until another is set).
    void addElement(QWidget* widget);
    void addElementAt(QWidget* widget, int index);
    void setContentLayout(QLayout* layout);  // replaces the content group's layout

protected:
    Skin* createDefaultSkin() override;
    void skinAttached(Skin* skin) override;
    void skinDetached(Skin* skin) override;

private:
    UIComponent* _contentGroup;
};

} // namespace platform
