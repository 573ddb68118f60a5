#pragma once

#include "platform/ui/DataGroup.h"
#include "platform/ui/ItemRendererOwner.h"
#include "platform/ui/UIComponent.h"

#include <QPointer>
#include <functional>

namespace platform {

class ArrayCollection;
class Scroller;

// A scrolling list of recycled rows (a DataGroup in a Scroller) with a single selection.
// A tap on a row raises ItemClickEvent::ITEM_CLICK first, whichever row it is; then
// IndexChangeEvent::CHANGING (cancelable) with the selected index and the
// tapped one; unless a listener prevents it, the tapped row becomes selected and
// IndexChangeEvent::CHANGE follows. A tap on the selected row changes nothing and raises nothing.
// Rows raise their own commands on the list (ItemRenderer::owner()).
// An item's label is labelFunction(item) when set, else its labelField (a property of an object,
// a key of a map, a member of a gadget), else its text.
//
// With allowMultipleSelection a tap toggles the tapped row in selectedIndices (no CHANGING) and
// raises IndexChangeEvent::CHANGE with that row as the new index; selectedIndex is then the last
// row added, or -1.
class List : public UIComponent, public ItemRendererOwner {
    Q_OBJECT
public:
    explicit List(QWidget* parent = nullptr);
    ~List() override;

    void setDataProvider(ArrayCollection* items);  // not owned
    ArrayCollection* dataProvider() const;
    void setItemRenderer(DataGroup::RendererFactory factory);
    QString labelField() const { return _labelField; }
    void setLabelField(const QString& field);
    void setLabelFunction(std::function<QString(const QVariant&)> fn);

    int selectedIndex() const { return _selected; }
    void setSelectedIndex(int index);  // raises nothing
    bool allowMultipleSelection() const { return _multiple; }
    void setAllowMultipleSelection(bool allow);
    // Ascending; raises nothing when set. Indexes out of range are passed over.
    QList<int> selectedIndices() const;
    void setSelectedIndices(const QList<int>& indices);
    QVariant selectedItem() const;
    int caretIndex() const { return _caret; }

    Scroller* scroller() const { return _scroller; }
    DataGroup* dataGroup() const { return _dataGroup; }

    // ItemRendererOwner
    QString itemToLabel(const QVariant& item) const override;
    void updateRenderer(ItemRenderer* renderer, int itemIndex, const QVariant& item) override;
    UIComponent* ownerComponent() override { return this; }
    void itemRendererTapped(ItemRenderer* renderer) override;

protected:
    void updateDisplayList(int width, int height) override;

private:
    void applySelection();
    void onCollectionChange(Event& event);

    Scroller* _scroller;
    DataGroup* _dataGroup;
    QPointer<ArrayCollection> _items;
    QString _labelField;
    std::function<QString(const QVariant&)> _labelFunction;
    int _selected = -1;
    int _caret = -1;
    bool _multiple = false;
    QList<int> _selectedIndices;
};

} // namespace platform
