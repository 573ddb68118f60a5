#pragma once

#include "platform/ui/ItemRendererOwner.h"
#include "platform/ui/Viewport.h"

#include <QMap>
#include <QPointer>
#include <functional>

namespace platform {

class ArrayCollection;
class ItemRenderer;

// The rows of a list, virtualised: only the rows in view exist as widgets. As the content
// scrolls, a row that leaves the view goes to a pool and is given the next item that comes
// into view, so a list of any length lives on about as many rows as fit on the screen.
//
// Rows are made by the item renderer factory (ItemRenderer when none is set). All rows are as
// high as the first item's row measures (or rowHeight when set), unless variableRowHeight is on:
// then each row is measured (heightForWidth when it has one) when it first comes into view, and
// rows not yet seen count as the first item's height.
class DataGroup : public Viewport {
    Q_OBJECT
public:
    using RendererFactory = std::function<ItemRenderer*()>;

    explicit DataGroup(QWidget* parent = nullptr);
    ~DataGroup() override;

    void setDataProvider(ArrayCollection* items);  // not owned
    ArrayCollection* dataProvider() const;
    void setItemRenderer(RendererFactory factory);  // existing rows are dropped
    void setRendererOwner(ItemRendererOwner* owner) { _owner = owner; }

    int rowHeight() const { return _rowHeight; }
    void setRowHeight(int height);  // device pixels; 0 measures the first item's row
    bool variableRowHeight() const { return _variable; }
    void setVariableRowHeight(bool variable);

    int contentHeight() const override;
    int rowTop(int index) const;  // in content coordinates
    int rowHeightAt(int index) const;
    int indexAt(int contentY) const;  // the row at contentY, clamped to the rows there are

    ItemRenderer* rendererAt(int index) const;  // null when the row is not in view
    QList<ItemRenderer*> renderersInView() const;  // in index order
    int firstIndexInView() const;
    int lastIndexInView() const;
    void ensureIndexIsVisible(int index);
    // Gives every row in view its item again (after items changed in ways the list cannot see).
    void refreshRenderers();

    int renderersCreated() const { return _created; }  // rows ever made
    int renderersPooled() const { return static_cast<int>(_free.size()); }

protected:
    void scrollPositionChanged() override;
    void updateDisplayList(int width, int height) override;

private:
    void updateRenderers();
    ItemRenderer* obtain();
    void recycle(ItemRenderer* renderer);
    void recycleAll();
    void assign(ItemRenderer* renderer, int index);
    int typicalHeight() const;
    void measureTypical() const;
    int measureRow(ItemRenderer* renderer) const;
    void rebuildOffsets() const;
    int count() const;
    void onCollectionChange(Event& event);

    QPointer<ArrayCollection> _items;
    RendererFactory _factory;
    ItemRendererOwner* _owner = nullptr;
    QMap<int, ItemRenderer*> _active;
    QList<ItemRenderer*> _free;
    int _created = 0;
    int _rowHeight = 0;
    bool _variable = false;
    mutable int _typical = -1;
    QList<int> _heights;             // variable rows: measured height, or -1
    mutable QList<qint64> _offsets;  // variable rows: top of each row, and the total at the end
    mutable bool _offsetsDirty = true;
    bool _updating = false;
};

} // namespace platform
