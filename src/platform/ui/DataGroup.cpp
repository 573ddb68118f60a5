/*
 * Shows a long collection through a small set of row widgets. Changes of data, size or scroll
 * position lead to updateRenderers(), which finds the index range in view, moves rows outside it
 * from _active to _free, fills the gaps through obtain() and assign(), and then sets the geometry.
 * With one common height, a row's position is a plain multiplication. With variable heights it
 * comes from _offsets, a running sum over _heights that is rebuilt on the next read after
 * _offsetsDirty is set, so code that changes a height or the count in that mode must set the flag.
 */
#include "platform/ui/DataGroup.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/CollectionEvent.h"
#include "platform/ui/ItemRenderer.h"

#include <algorithm>
#include <cmath>

namespace platform {

DataGroup::DataGroup(QWidget* parent) : Viewport(parent) {}

// The listener captures this, so it has to leave the collection before the group is gone. _items
// is a QPointer and reads null if the collection was destroyed first.
DataGroup::~DataGroup() {
    if (_items) _items->removeEventListeners(CollectionEvent::COLLECTION_CHANGE, this);
}

int DataGroup::count() const { return _items ? _items->length() : 0; }

void DataGroup::setDataProvider(ArrayCollection* items) {
    if (_items) _items->removeEventListeners(CollectionEvent::COLLECTION_CHANGE, this);
    _items = items;
    if (_items)
        _items->addEventListener(CollectionEvent::COLLECTION_CHANGE, [this](Event& e) { onCollectionChange(e); }, this);
    recycleAll();
    _typical = -1;
    _heights = QList<int>(count(), -1);
    _offsetsDirty = true;
    setVerticalScrollPosition(0);
    updateRenderers();
    Q_EMIT contentHeightChanged();
}

ArrayCollection* DataGroup::dataProvider() const { return _items; }

void DataGroup::setItemRenderer(RendererFactory factory) {
    // Rows in view move to the pool first, so emptying the pool below drops them along with the
    // idle ones.
    recycleAll();
    for (ItemRenderer* r : _free) r->deleteLater();
    _free.clear();
    _factory = std::move(factory);
    _typical = -1;
    std::fill(_heights.begin(), _heights.end(), -1);
    _offsetsDirty = true;
    updateRenderers();
}

void DataGroup::setRowHeight(int height) {
    _rowHeight = std::max(0, height);
    _typical = -1;
    _offsetsDirty = true;
    updateRenderers();
    Q_EMIT contentHeightChanged();
}

void DataGroup::setVariableRowHeight(bool variable) {
    _variable = variable;
    _heights = QList<int>(count(), -1);
    _offsetsDirty = true;
    updateRenderers();
    Q_EMIT contentHeightChanged();
}

// ---- geometry --------------------------------------------------------------------------------

int DataGroup::typicalHeight() const {
    if (_rowHeight > 0) return _rowHeight;
    if (_typical < 0) measureTypical();
    // At least 1, because indexAt() divides by this value and an empty list leaves _typical at -1.
    return std::max(1, _typical);
}

// Called from const geometry getters, hence the const_cast: it borrows a row, fills it with item
// 0, measures it and puts it back in the pool.
void DataGroup::measureTypical() const {
    auto* self = const_cast<DataGroup*>(this);
    if (count() == 0) {
        _typical = -1;
        return;
    }
    // The row that measures is kept in the pool, so it is not made for nothing.
    ItemRenderer* r = self->obtain();
    self->assign(r, 0);
    _typical = measureRow(r);
    self->recycle(r);
}

int DataGroup::measureRow(ItemRenderer* r) const {
    // Wrapped content needs a width to know its height; until the group has one, the size hint
    // stands in.
    const int h = r->hasHeightForWidth() && width() > 0 ? r->heightForWidth(width()) : r->sizeHint().height();
    // A row of fixed height is that high whatever it measures.
    return std::clamp(h, r->minimumHeight(), r->maximumHeight());
}

// Writes n + 1 entries: the top of each row and then the total. Heights of 40, -1 and 60 with a
// typical height of 50 give 0, 40, 90, 150.
void DataGroup::rebuildOffsets() const {
    if (!_offsetsDirty) return;
    const int n = count();
    const int typical = typicalHeight();
    _offsets.resize(n + 1);
    qint64 y = 0;
    for (int i = 0; i < n; ++i) {
        _offsets[i] = y;
        y += (i < _heights.size() && _heights[i] >= 0) ? _heights[i] : typical;
    }
    _offsets[n] = y;
    _offsetsDirty = false;
}

int DataGroup::contentHeight() const {
    const int n = count();
    if (n == 0) return 0;
    if (!_variable) return n * typicalHeight();
    rebuildOffsets();
    return static_cast<int>(_offsets[n]);
}

int DataGroup::rowTop(int index) const {
    if (!_variable) return index * typicalHeight();
    rebuildOffsets();
    return static_cast<int>(_offsets[std::clamp(index, 0, count())]);
}

int DataGroup::rowHeightAt(int index) const {
    if (!_variable) return typicalHeight();
    if (index >= 0 && index < _heights.size() && _heights[index] >= 0) return _heights[index];
    return typicalHeight();
}

int DataGroup::indexAt(int contentY) const {
    const int n = count();
    if (n == 0) return -1;
    if (!_variable) return std::clamp(contentY / typicalHeight(), 0, n - 1);
    rebuildOffsets();
    // Finds the first row top beyond contentY; the row before it holds the point. With tops 0, 40
    // and 90, a contentY of 40 yields position 2 and so row 1. A negative contentY yields -1,
    // which is clamped to row 0.
    auto it = std::upper_bound(_offsets.begin(), _offsets.begin() + n, static_cast<qint64>(contentY));
    return std::clamp(static_cast<int>(it - _offsets.begin()) - 1, 0, n - 1);
}

// ---- rows ------------------------------------------------------------------------------------

ItemRenderer* DataGroup::obtain() {
    if (!_free.isEmpty()) return _free.takeLast();
    ItemRenderer* r = nullptr;
    guarded("DataGroup.createRenderer", [&] { r = _factory ? _factory() : nullptr; });
    // With no factory set, or one that returned null, a plain ItemRenderer steps in, so callers
    // can count on a non-null row.
    if (!r) r = new ItemRenderer;
    ++_created;
    r->setParent(this);
    r->setRendererOwner(_owner);
    r->initialize();
    return r;
}

// Callers take the row out of _active themselves. A row must enter the pool only once, or obtain()
// would hand the same widget to two indexes.
void DataGroup::recycle(ItemRenderer* renderer) {
    renderer->hide();
    renderer->setDown(false);
    _free.append(renderer);
}

void DataGroup::recycleAll() {
    for (ItemRenderer* r : std::as_const(_active)) recycle(r);
    _active.clear();
}

void DataGroup::assign(ItemRenderer* renderer, int index) {
    const QVariant item = _items ? _items->getItemAt(index) : QVariant();
    renderer->setRendererOwner(_owner);
    renderer->setItemIndex(index);
    renderer->setLabel(_owner ? _owner->itemToLabel(item) : item.toString());
    renderer->setData(item);
    // The owner goes last, so what it sets on the row stands over the label and data given above.
    if (_owner) guarded("DataGroup.updateRenderer", [&] { _owner->updateRenderer(renderer, index, item); });
}

void DataGroup::updateRenderers() {
    // A handler of contentHeightChanged, emitted below, may scroll and so lead back here. The flag
    // makes such a nested call return at once, before it can change _active under the running
    // loops.
    if (_updating) return;
    _updating = true;
    const int n = count();
    if (n == 0 || height() <= 0 || width() <= 0) {
        recycleAll();
        _updating = false;
        return;
    }
    // Measured rows may change the offsets and so what is in view; a few passes settle it.
    for (int pass = 0; pass < 4; ++pass) {
        const double pos = verticalScrollPosition();
        // At position 120 with a height of 200 and rows of 50, top 120 is row 2 and bottom 319 is
        // row 6. A negative position, from a pull past the top, counts as 0 here.
        const int top = std::max(0, static_cast<int>(std::floor(pos)));
        const int bottom = std::max(top, static_cast<int>(std::ceil(pos)) + height() - 1);
        const int first = indexAt(top);
        // When the view starts below the last row, -1 makes the next loop recycle every active row
        // and keeps the filling loop from running.
        const int last = top > contentHeight() - 1 ? -1 : indexAt(bottom);
        for (auto it = _active.begin(); it != _active.end();) {
            if (it.key() < first || it.key() > last) {
                recycle(it.value());
                it = _active.erase(it);
            } else {
                ++it;
            }
        }
        bool remeasured = false;
        for (int i = first; i <= last && i >= 0; ++i) {
            if (_active.contains(i)) continue;
            ItemRenderer* r = obtain();
            assign(r, i);
            _active.insert(i, r);
            if (_variable) {
                const int h = measureRow(r);
                if (i < _heights.size() && _heights[i] != h) {
                    _heights[i] = h;
                    _offsetsDirty = true;
                    remeasured = true;
                }
            }
        }
        // Only a measured height that differs from the stored one calls for another pass, so rows
        // of common height are done after the first.
        if (!remeasured) break;
        Q_EMIT contentHeightChanged();
    }
    // Rounded once for all rows, so neighbours meet exactly, with no gap or overlap of a pixel
    // while scrolling.
    const int y0 = static_cast<int>(std::lround(verticalScrollPosition()));
    for (auto it = _active.begin(); it != _active.end(); ++it) {
        ItemRenderer* r = it.value();
        r->setGeometry(0, rowTop(it.key()) - y0, width(), rowHeightAt(it.key()));
        r->show();
    }
    _updating = false;
}

void DataGroup::refreshRenderers() {
    for (auto it = _active.begin(); it != _active.end(); ++it) assign(it.value(), it.key());
}

ItemRenderer* DataGroup::rendererAt(int index) const { return _active.value(index, nullptr); }

QList<ItemRenderer*> DataGroup::renderersInView() const { return _active.values(); }

int DataGroup::firstIndexInView() const { return _active.isEmpty() ? -1 : _active.firstKey(); }

int DataGroup::lastIndexInView() const { return _active.isEmpty() ? -1 : _active.lastKey(); }

void DataGroup::ensureIndexIsVisible(int index) {
    if (index < 0 || index >= count()) return;
    const int top = rowTop(index);
    const int bottom = top + rowHeightAt(index);
    const double pos = verticalScrollPosition();
    // Scrolls no further than needed. With rows of 50 in a height of 200 at position 0, row 3 ends
    // at 200 and nothing moves, while row 5 ends at 300 and the position becomes 100.
    if (top < pos)
        setVerticalScrollPosition(top);
    else if (bottom > pos + height())
        setVerticalScrollPosition(bottom - height());
}

void DataGroup::scrollPositionChanged() { updateRenderers(); }

void DataGroup::updateDisplayList(int, int) {
    if (_variable) {
        // Wrapped rows measure differently at another width.
        std::fill(_heights.begin(), _heights.end(), -1);
        _offsetsDirty = true;
        // updateRenderers() measures only rows it newly assigns and skips those already active, so
        // they must leave _active to be measured again.
        recycleAll();
    }
    updateRenderers();
}

void DataGroup::onCollectionChange(Event& event) {
    const auto& e = static_cast<const CollectionEvent&>(event);
    const int n = count();
    if (_variable) {
        switch (e.kind()) {
        case CollectionEvent::Kind::Add:
            // Inserting repeatedly at one index opens a run of unmeasured slots there and pushes
            // the known heights down along with their rows.
            for (int i = 0; i < e.items().size(); ++i) _heights.insert(e.location(), -1);
            break;
        case CollectionEvent::Kind::Remove:
            // The index stays the same because each removal moves the next height up into it.
            for (int i = 0; i < e.items().size() && e.location() < _heights.size(); ++i) _heights.removeAt(e.location());
            break;
        case CollectionEvent::Kind::Replace:
        case CollectionEvent::Kind::Update:
            if (e.location() >= 0 && e.location() < _heights.size()) _heights[e.location()] = -1;
            break;
        default:
            _heights = QList<int>(n, -1);
            break;
        }
        // Heights are matched to rows by index alone, so if the edit left a different count, all
        // are forgotten and measured again.
        if (_heights.size() != n) _heights = QList<int>(n, -1);
        _offsetsDirty = true;
    }
    // Other edits keep the typical height, even when a different item becomes the first one.
    if (n == 0 || e.kind() == CollectionEvent::Kind::Reset) _typical = -1;
    // Content that shrank under the view would leave it empty; a pull past the top stays as it is.
    if (verticalScrollPosition() > 0 && verticalScrollPosition() > maxVerticalScrollPosition())
        setVerticalScrollPosition(maxVerticalScrollPosition());
    // Every row in view takes its item again; no row is made for this.
    recycleAll();
    updateRenderers();
    Q_EMIT contentHeightChanged();
}

} // namespace platform
