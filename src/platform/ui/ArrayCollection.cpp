#include "platform/ui/ArrayCollection.h"

#include "platform/ui/CollectionEvent.h"

namespace platform {

ArrayCollection::ArrayCollection(QObject* parent) : QObject(parent) {}

ArrayCollection::ArrayCollection(const QVariantList& source, QObject* parent) : QObject(parent), _source(source) {}

void ArrayCollection::rebuild() {
    _view.clear();
    _map.clear();
    if (!_filter) return;
    for (int i = 0; i < _source.size(); ++i) {
        if (!_filter(_source.at(i))) continue;
        _view.append(_source.at(i));
        _map.append(i);
    }
}

void ArrayCollection::notify(int kind, int location, const QVariantList& items, int oldLength) {
    dispatchEvent(CollectionEvent(static_cast<CollectionEvent::Kind>(kind), location, items));
    if (length() != oldLength) Q_EMIT lengthChanged();
}

QVariant ArrayCollection::getItemAt(int index) const {
    const QVariantList& items = shown();
    return index >= 0 && index < items.size() ? items.at(index) : QVariant();
}

int ArrayCollection::getItemIndex(const QVariant& item) const { return static_cast<int>(shown().indexOf(item)); }

int ArrayCollection::sourceIndex(int viewIndex) const {
    if (!_filter) return viewIndex;
    if (viewIndex < 0) return -1;
    if (viewIndex >= _map.size()) return static_cast<int>(_source.size());
    return _map.at(viewIndex);
}

void ArrayCollection::setSource(const QVariantList& source) {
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
    notify(static_cast<int>(CollectionEvent::Kind::Add), index, {item}, old);
}

void ArrayCollection::addAll(const QVariantList& items) {
    if (items.isEmpty()) return;
    const int old = length();
    _source.append(items);
    rebuild();
    if (length() == old) return;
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

QVariant ArrayCollection::setItemAt(const QVariant& item, int index) {
    if (index < 0 || index >= length()) return {};
    const int old = length();
    const int at = sourceIndex(index);
    const QVariant previous = _source.at(at);
    _source[at] = item;
    rebuild();
    // A replacement the filter now hides changes which items are shown.
    if (length() != old)
        notify(static_cast<int>(CollectionEvent::Kind::Refresh), -1, {}, old);
    else
        notify(static_cast<int>(CollectionEvent::Kind::Replace), index, {item}, old);
    return previous;
}

void ArrayCollection::itemUpdated(int index) {
    if (index < 0 || index >= length()) return;
    notify(static_cast<int>(CollectionEvent::Kind::Update), index, {getItemAt(index)}, length());
}

void ArrayCollection::refresh() {
    const int old = length();
    _filter = _nextFilter;
    rebuild();
    notify(static_cast<int>(CollectionEvent::Kind::Refresh), -1, {}, old);
}

} // namespace platform
