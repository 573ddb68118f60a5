/*
 * Holds items in _source and shows either that list itself or, while a filter or sort is active, a
 * copy in _view. _map gives the source index of each shown item, so that an index from a caller
 * can be turned into a place in _source. An edit notes the old length, changes _source, calls
 * rebuild() to make _view and _map afresh, and lets notify() tell the listeners; an added item
 * that the filter hides raises nothing. A new filter or sort waits in _nextFilter or _nextSort
 * until refresh() makes it current.
 */
#include "platform/ui/ArrayCollection.h"

#include "platform/ui/CollectionEvent.h"
#include "platform/ui/ResourceManager.h"

#include <QCollator>
#include <QLocale>
#include <QMetaProperty>
#include <algorithm>

namespace platform {

ArrayCollection::ArrayCollection(QObject* parent) : QObject(parent) {}

ArrayCollection::ArrayCollection(const QVariantList& source, QObject* parent) : QObject(parent), _source(source) {}

// Goes by the item's meta type. A null object pointer, an unknown name and an item of another type
// all give an invalid QVariant.
QVariant ArrayCollection::fieldOf(const QVariant& item, const QString& field) {
    const QMetaType type = item.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject* o = item.value<QObject*>();
        return o ? o->property(field.toUtf8().constData()) : QVariant();
    }
    if (type.id() == QMetaType::QVariantMap) return item.toMap().value(field);
    if (const QMetaObject* mo = type.metaObject(); mo && (type.flags() & QMetaType::IsGadget)) {
        const int p = mo->indexOfProperty(field.toUtf8().constData());
        if (p >= 0) return mo->property(p).readOnGadget(item.constData());
    }
    return {};
}

void ArrayCollection::rebuild() {
    _view.clear();
    _map.clear();
    // Without a filter or sort both lists stay empty, because shown() then reads _source directly.
    if (!isViewed()) return;
    for (int i = 0; i < _source.size(); ++i) {
        if (_filter && !_filter(_source.at(i))) continue;
        _map.append(i);
    }
    if (_sort) {
        // Keys made once per item: a collator comparison of raw texts costs far more than one of keys.
        // The language the user reads the texts in: the first of the bundles' locale chain.
        const QStringList& chain = ResourceManager::Instance().localeChain();
        QCollator collator{QLocale(chain.isEmpty() ? QStringLiteral("en_GB") : chain.first())};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Digits compare as numbers, so "Item 2" comes before "Item 10".
        collator.setNumericMode(true);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(_map.size());
        // Keys are stored by position in _map, not by source index. An item without the field gets
        // the key of an empty text.
        for (int i : _map) keys.push_back(collator.sortKey(fieldOf(_source.at(i), _sort->name).toString()));
        std::vector<int> order(_map.size());
        for (int i = 0; i < static_cast<int>(order.size()); ++i) order[i] = i;
        const bool descending = _sort->descending;
        // Descending swaps the test instead of reversing the result, so equal items keep their
        // source order in both directions.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = keys[a].compare(keys[b]);
            return descending ? c > 0 : c < 0;
        });
        // Positions are turned back into source indexes: _map {1, 3, 4} with order {2, 0, 1}
        // becomes {4, 1, 3}.
        QList<int> sorted;
        sorted.reserve(_map.size());
        for (int i : order) sorted.append(_map.at(i));
        _map = std::move(sorted);
    }
    _view.reserve(_map.size());
    for (int i : _map) _view.append(_source.at(i));
}

// An edit calls this after rebuild(), so listeners already see the new items. The collection event
// goes out before lengthChanged.
void ArrayCollection::notify(int kind, int location, const QVariantList& items, int oldLength) {
    dispatchEvent(CollectionEvent(static_cast<CollectionEvent::Kind>(kind), location, items));
    if (length() != oldLength) Q_EMIT lengthChanged();
}

QVariant ArrayCollection::getItemAt(int index) const {
    const QVariantList& items = shown();
    return index >= 0 && index < items.size() ? items.at(index) : QVariant();
}

int ArrayCollection::getItemIndex(const QVariant& item) const { return static_cast<int>(shown().indexOf(item)); }

// With a source of A, B, C, D and a filter that passes B and D, _map is {1, 3}: view index 1 gives
// 3, and view index 2, just past the end, gives 4, which appends to the source.
int ArrayCollection::sourceIndex(int viewIndex) const {
    if (!isViewed()) return viewIndex;
    if (viewIndex < 0) return -1;
    if (viewIndex >= _map.size()) return static_cast<int>(_source.size());
    return _map.at(viewIndex);
}

void ArrayCollection::setSource(const QVariantList& source) {
    // Taken before the change, since length() may be reading _source itself.
    const int old = length();
    _source = source;
    rebuild();
    notify(static_cast<int>(CollectionEvent::Kind::Reset), -1, {}, old);
}

void ArrayCollection::addItem(const QVariant& item) { addItemAt(item, length()); }

void ArrayCollection::addItemAt(const QVariant& item, int index) {
    if (index < 0 || index > length()) return;
    const int old = length();
    _source.insert(sourceIndex(index), item);
    rebuild();
    if (length() == old) return;  // filtered out: nothing shown changed
    // A sorted view puts the item where its field says, not where it was asked to go.
    if (_sort) return notify(static_cast<int>(CollectionEvent::Kind::Refresh), -1, {}, old);
    notify(static_cast<int>(CollectionEvent::Kind::Add), index, {item}, old);
}

void ArrayCollection::addAll(const QVariantList& items) {
    if (items.isEmpty()) return;
    const int old = length();
    _source.append(items);
    rebuild();
    if (length() == old) return;
    if (_sort) return notify(static_cast<int>(CollectionEvent::Kind::Refresh), -1, {}, old);
    // Without a sort the view follows the source order, so the new items that pass the filter
    // stand at its end: with 3 shown before and 5 now, the event has location 3 and the last two
    // items.
    notify(static_cast<int>(CollectionEvent::Kind::Add), old, shown().mid(old), old);
}

QVariant ArrayCollection::removeItemAt(int index) {
    if (index < 0 || index >= length()) return {};
    const int old = length();
    const QVariant item = _source.takeAt(sourceIndex(index));
    rebuild();
    notify(static_cast<int>(CollectionEvent::Kind::Remove), index, {item}, old);
    return item;
}

void ArrayCollection::removeAll() {
    const int old = length();
    _source.clear();
    rebuild();
    notify(static_cast<int>(CollectionEvent::Kind::Reset), -1, {}, old);
}

// Returns the item that was replaced, while the Replace event carries the new one. An index out of
// range changes nothing and returns an invalid QVariant.
QVariant ArrayCollection::setItemAt(const QVariant& item, int index) {
    if (index < 0 || index >= length()) return {};
    const int old = length();
    const int at = sourceIndex(index);
    const QVariant previous = _source.at(at);
    _source[at] = item;
    rebuild();
    // A replacement the filter now hides, or the sort moves, changes which items are shown where.
    if (length() != old || _sort)
        notify(static_cast<int>(CollectionEvent::Kind::Refresh), -1, {}, old);
    else
        notify(static_cast<int>(CollectionEvent::Kind::Replace), index, {item}, old);
    return previous;
}

// Does not rebuild, so a changed field affects the filtering and order only at the next rebuild().
void ArrayCollection::itemUpdated(int index) {
    if (index < 0 || index >= length()) return;
    notify(static_cast<int>(CollectionEvent::Kind::Update), index, {getItemAt(index)}, length());
}

void ArrayCollection::refresh() {
    // Must come before the new filter and sort are set, as they decide which list length() reads:
    // going from no filter to a first one, it would count the still empty _view.
    const int old = length();
    _filter = _nextFilter;
    _sort = _nextSort;
    rebuild();
    notify(static_cast<int>(CollectionEvent::Kind::Refresh), -1, {}, old);
}

} // namespace platform
