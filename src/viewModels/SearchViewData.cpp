/*
 * Keeps one result collection across searches, while each search gets a fresh owner object for its
 * contacts. startNewResults() must run before a new search adds results, or they would join the
 * old ones.
 */
#include "viewModels/SearchViewData.h"

#include "platform/ui/ArrayCollection.h"

SearchViewData::SearchViewData(QObject* parent)
    : QObject(parent), _searchResults(new platform::ArrayCollection(this)), _owner(new QObject(this)) {}

SearchViewData::~SearchViewData() = default;

void SearchViewData::setSearchText(const QString& text) {
    if (_searchText == text) return;
    _searchText = text;
    emit searchTextChanged();
}

void SearchViewData::setScrollY(int y) {
    if (_scrollY == y) return;
    _scrollY = y;
    emit scrollYChanged();
}

void SearchViewData::startNewResults() {
    ++_generation;
    // The list lets go of the contacts before their owner is scheduled for deletion.
    _searchResults->setSource({});
    if (_owner) _owner->deleteLater();
    _owner = new QObject(this);
}

void SearchViewData::addResults(const QVariantList& contacts, int index) {
    for (const QVariant& item : contacts)
        if (auto* o = item.value<QObject*>(); o && !o->parent()) o->setParent(_owner);
    if (index < 0 || index >= _searchResults->length()) {
        _searchResults->addAll(contacts);
        return;
    }
    QVariantList all = _searchResults->source();
    // Inserting b, c at index 1 into a, d gives a, b, c, d.
    for (qsizetype i = 0; i < contacts.size(); ++i) all.insert(index + i, contacts.at(i));
    _searchResults->setSource(all);
}
