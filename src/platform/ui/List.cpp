/*
 * Joins a scroller, a data group that holds the rows, and a selection kept as item indices.
 * applySelection() passes the selected and caret flags to the rows in view through
 * updateRenderer(). A tap comes back through itemRendererTapped(), which raises the click, moves
 * the selection and raises the change; the selection setters raise no event. When items are added
 * or removed, the stored indices are shifted to match.
 */
#include "platform/ui/List.h"

#include "platform/ui/ArrayCollection.h"
#include "platform/ui/CollectionEvent.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Scroller.h"

#include <QMetaProperty>

#include <algorithm>

namespace platform {

List::List(QWidget* parent) : UIComponent(parent), _scroller(new Scroller(this)), _dataGroup(new DataGroup) {
    _scroller->setObjectName(QStringLiteral("scroller"));
    _dataGroup->setObjectName(QStringLiteral("dataGroup"));
    _dataGroup->setRendererOwner(this);
    _scroller->setViewport(_dataGroup);
    // A drag is a scroll: the row pressed at its start must not take it for a tap.
    _scroller->addEventListener(
        Scroller::TOUCH_INTERACTION_START,
        [this](Event&) {
            for (ItemRenderer* r : _dataGroup->renderersInView()) r->setDown(false);
        },
        this);
}

List::~List() {
    // The listener captures this list, so it has to go before the list does.
    if (_items) _items->removeEventListeners(CollectionEvent::COLLECTION_CHANGE, this);
}

void List::setDataProvider(ArrayCollection* items) {
    if (_items) _items->removeEventListeners(CollectionEvent::COLLECTION_CHANGE, this);
    _items = items;
    // The selection is cleared before the data group takes the new items, so the old indices
    // cannot mark rows of the new data. Setting the same collection again clears it too.
    _selected = -1;
    _caret = -1;
    _selectedIndices.clear();
    // Registered before the data group's own listener, so selection is right when rows are assigned.
    if (_items)
        _items->addEventListener(CollectionEvent::COLLECTION_CHANGE, [this](Event& e) { onCollectionChange(e); }, this, 1);
    _dataGroup->setDataProvider(items);
}

ArrayCollection* List::dataProvider() const { return _items; }

void List::setItemRenderer(DataGroup::RendererFactory factory) { _dataGroup->setItemRenderer(std::move(factory)); }

void List::setLabelField(const QString& field) {
    _labelField = field;
    // Rows hold the finished label text, so a new rule for making it reaches them only when they
    // are refreshed.
    _dataGroup->refreshRenderers();
}

void List::setLabelFunction(std::function<QString(const QVariant&)> fn) {
    _labelFunction = std::move(fn);
    _dataGroup->refreshRenderers();
}

QVariant List::selectedItem() const { return _items ? _items->getItemAt(_selected) : QVariant(); }

QString List::itemToLabel(const QVariant& item) const {
    // The label function comes first, then the field, then the item's own text. The field is read
    // only from objects, gadgets and variant maps, so a plain string labels itself even when a
    // label field is set.
    if (_labelFunction) return _labelFunction(item);
    if (!_labelField.isEmpty()) {
        const QMetaType type = item.metaType();
        const bool record = (type.flags() & (QMetaType::PointerToQObject | QMetaType::IsGadget)) || type.id() == QMetaType::QVariantMap;
        if (record) return ArrayCollection::fieldOf(item, _labelField).toString();
    }
    return item.toString();
}

void List::updateRenderer(ItemRenderer* renderer, int itemIndex, const QVariant&) {
    // Both flags are set whether on or off, because a recycled row still carries those of its
    // former item.
    renderer->setSelected(_multiple ? _selectedIndices.contains(itemIndex) : itemIndex == _selected);
    renderer->setShowsCaret(itemIndex == _caret);
}

void List::applySelection() {
    for (ItemRenderer* r : _dataGroup->renderersInView()) updateRenderer(r, r->itemIndex(), r->data());
}

void List::setSelectedIndex(int index) {
    const int n = _items ? _items->length() : 0;
    // -1 clears the selection, and an index outside the items is ignored: with 3 items, -1 to 2
    // are accepted, and without a collection only -1.
    if (index < -1 || index >= n) return;
    _selected = index;
    _caret = index;
    applySelection();
}

void List::setAllowMultipleSelection(bool allow) {
    if (allow == _multiple) return;
    _multiple = allow;
    _selectedIndices.clear();
    // Switching to multiple selection starts from the row selected so far. Switching back keeps
    // the single index in _selected.
    if (_multiple && _selected >= 0) _selectedIndices.append(_selected);
    applySelection();
}

QList<int> List::selectedIndices() const {
    if (_multiple) return _selectedIndices;
    return _selected >= 0 ? QList<int>{_selected} : QList<int>{};
}

void List::setSelectedIndices(const QList<int>& indices) {
    if (!_multiple) {
        // Single selection takes the last index given, or clears the selection for an empty list.
        setSelectedIndex(indices.isEmpty() ? -1 : indices.last());
        return;
    }
    const int n = _items ? _items->length() : 0;
    _selectedIndices.clear();
    // Indices out of range and duplicates are left out: with 5 items, 3, 1, 3 and 9 become 1 and
    // 3.
    for (int i : indices)
        if (i >= 0 && i < n && !_selectedIndices.contains(i)) _selectedIndices.append(i);
    std::sort(_selectedIndices.begin(), _selectedIndices.end());
    // The highest index kept becomes the single selection, 3 in that example. If none was in
    // range, value() is asked for position -1 and returns its default, -1.
    _selected = indices.isEmpty() ? -1 : _selectedIndices.value(_selectedIndices.size() - 1, -1);
    applySelection();
}

void List::itemRendererTapped(ItemRenderer* renderer) {
    const int index = renderer->itemIndex();
    // Every tap, the selected row's too: a pick list that closes on a choice takes it from here.
    dispatchEvent(ItemClickEvent(ItemClickEvent::ITEM_CLICK, index, renderer->data(), renderer));
    // A tap toggles the row here, and no "changing" event is raised, so it cannot be refused. With
    // 1 and 4 selected, a tap on 4 leaves 1, and _selected falls back to 1. The "change" event
    // names the tapped row as its new index even when the tap deselected it.
    if (_multiple) {
        if (index < 0) return;
        const int old = _selected;
        if (_selectedIndices.contains(index)) {
            _selectedIndices.removeAll(index);
            _selected = _selectedIndices.isEmpty() ? -1 : _selectedIndices.last();
        } else {
            _selectedIndices.append(index);
            std::sort(_selectedIndices.begin(), _selectedIndices.end());
            _selected = index;
        }
        _caret = index;
        applySelection();
        dispatchEvent(IndexChangeEvent(IndexChangeEvent::CHANGE, old, index));
        return;
    }
    // A tap on the row already selected ends here, having raised only the click.
    if (index == _selected) return;
    // Raised before anything moves, so a listener still sees the old selection and can keep it
    // with preventDefault().
    IndexChangeEvent changing(IndexChangeEvent::CHANGING, _selected, index, true);
    dispatchEvent(changing);
    if (changing.isDefaultPrevented()) {
        applySelection();
        return;
    }
    // Read after the "changing" event, so if its listener moved the selection, that index is
    // reported as the old one.
    const int old = _selected;
    _selected = index;
    _caret = index;
    applySelection();
    dispatchEvent(IndexChangeEvent(IndexChangeEvent::CHANGE, old, index));
}

// Corrects the indices only and leaves the rows alone, since the data group assigns them after
// this listener has run.
void List::onCollectionChange(Event& event) {
    const auto& e = static_cast<const CollectionEvent&>(event);
    // This count serves removals as well as additions.
    const int added = static_cast<int>(e.items().size());
    auto shift = [&](int& index) {
        if (index < 0) return;
        switch (e.kind()) {
        case CollectionEvent::Kind::Add:
            // An insertion exactly at the index pushes that item down too: two items added at 3
            // move index 3 to 5, while two added at 4 leave it.
            if (e.location() <= index) index += added;
            break;
        case CollectionEvent::Kind::Remove:
            // Removing the item at the index clears it, and removing one item before it moves it
            // up: with item 1 gone, index 4 becomes 3.
            if (e.location() == index)
                index = -1;
            else if (e.location() < index)
                index -= added;
            break;
        case CollectionEvent::Kind::Replace:
        case CollectionEvent::Kind::Update:
        case CollectionEvent::Kind::Move:
            break;
        default:
            // A kind of change with no rule above gives no way to follow the item, so the index is
            // cleared.
            index = -1;
            break;
        }
    };
    shift(_selected);
    shift(_caret);
    QList<int> kept;
    // shift() works on a copy of each index, and those that became -1 are left out. The order is
    // kept, so the list stays sorted.
    for (int i : std::as_const(_selectedIndices)) {
        shift(i);
        if (i >= 0) kept.append(i);
    }
    _selectedIndices = kept;
}

void List::updateDisplayList(int width, int height) { _scroller->setGeometry(0, 0, width, height); }

} // namespace platform
