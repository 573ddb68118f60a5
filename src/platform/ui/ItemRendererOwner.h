#pragma once

#include <QString>
#include <QVariant>

namespace platform {

class ItemRenderer;
class UIComponent;

// What a DataGroup asks of the component that owns its rows (a List): the label of an item, the
// row states for an index, where rows raise their commands, and the taps on rows.
class ItemRendererOwner {
public:
    virtual ~ItemRendererOwner() = default;

    virtual QString itemToLabel(const QVariant& item) const = 0;
    // Sets the owner's part of a row's state (selected, caret) for the item at itemIndex.
    virtual void updateRenderer(ItemRenderer* renderer, int itemIndex, const QVariant& item) = 0;
    virtual UIComponent* ownerComponent() = 0;
    virtual void itemRendererTapped(ItemRenderer* renderer) = 0;
};

} // namespace platform
