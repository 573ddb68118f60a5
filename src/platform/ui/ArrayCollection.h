#pragma once

#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <optional>

namespace platform {

// A list of items (any QVariant: records as QObject pointers or gadgets, maps, texts) that tells
// its listeners about every change with CollectionEvent::COLLECTION_CHANGE. An optional filter
// makes it show only the items of its source that pass, and an optional sort shows them ordered
// by one of their fields (texts compared as the user's language orders them); refresh() applies
// a changed filter or sort and raises a Refresh change. Indexes are those of the items shown.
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

    struct SortField {
        QString name;             // the item's field (see fieldOf)
        bool descending = false;
    };
    // Takes effect at the next refresh(); none shows the source's order. Items that compare
    // equal keep their source order.
    void setSort(std::optional<SortField> sort) { _nextSort = std::move(sort); }
    bool hasSort() const { return _sort.has_value(); }
    void refresh();

    // A field of an item: a property of an object, a key of a map, a member of a gadget; invalid
    // when the item has none.
    static QVariant fieldOf(const QVariant& item, const QString& field);

Q_SIGNALS:
    void lengthChanged();

private:
    // Without a filter or a sort the items shown are the source itself.
    bool isViewed() const { return _filter || _sort; }
    const QVariantList& shown() const { return isViewed() ? _view : _source; }
    int sourceIndex(int viewIndex) const;
    void rebuild();
    void notify(int kind, int location, const QVariantList& items, int oldLength);

    QVariantList _source;
    QVariantList _view;
    QList<int> _map;  // view index -> source index, while filtered
    Filter _filter;
    Filter _nextFilter;
    std::optional<SortField> _sort;
    std::optional<SortField> _nextSort;
};

} // namespace platform
