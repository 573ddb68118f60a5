#pragma once

#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QVariantList>
#include <functional>

namespace platform {

// A list of items (any QVariant: records as QObject pointers or gadgets, maps, texts) that tells
// its listeners about every change with CollectionEvent::COLLECTION_CHANGE. An optional filter
// makes it show only the items of its source that pass; refresh() applies a changed filter and
// raises a Refresh change. Indexes are those of the items shown.
class ArrayCollection : public QObject, public EventDispatcher {
    Q_OBJECT
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
public:
    explicit ArrayCollection(QObject* parent = nullptr);
    explicit ArrayCollection(const QVariantList& source, QObject* parent = nullptr);

    int length() const { return static_cast<int>(shown().size()); }
    QVariant getItemAt(int index) const;
    int getItemIndex(const QVariant& item) const;
    QVariantList toList() const { return shown(); }

    QVariantList source() const { return _source; }
    void setSource(const QVariantList& source);  // raises Reset

    void addItem(const QVariant& item);
    void addItemAt(const QVariant& item, int index);
    void addAll(const QVariantList& items);
    QVariant removeItemAt(int index);
    void removeAll();
    QVariant setItemAt(const QVariant& item, int index);
    // Tells listeners that the item at index changed in place.
    void itemUpdated(int index);

    using Filter = std::function<bool(const QVariant&)>;
    // Takes effect at the next refresh().
    void setFilterFunction(Filter filter) { _nextFilter = std::move(filter); }
    bool hasFilter() const { return static_cast<bool>(_filter); }
    void refresh();

Q_SIGNALS:
    void lengthChanged();

private:
    // Without a filter the items shown are the source itself.
    const QVariantList& shown() const { return _filter ? _view : _source; }
    int sourceIndex(int viewIndex) const;
    void rebuild();
    void notify(int kind, int location, const QVariantList& items, int oldLength);

    QVariantList _source;
    QVariantList _view;
    QList<int> _map;  // view index -> source index, while filtered
    Filter _filter;
    Filter _nextFilter;
};

} // namespace platform
