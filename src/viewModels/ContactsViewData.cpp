/*
 * Keeps the loaded contacts and directories in two lasting collections, whose contents are
 * replaced as a whole. Each load gets an owner object that parents its records, so that deleting
 * the owner frees them together. Both replace methods adopt the new records, give them to the
 * collection and only then schedule the old owner for deletion, so that the collection has let go
 * of the old records before they are destroyed.
 */
#include "viewModels/ContactsViewData.h"

#include "dto/ContactSummary.h"
#include "platform/ui/ArrayCollection.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {
// The records of one load, freed together when a later load replaces them.
QObject* adopt(QObject* parent, const QVariantList& items) {
    auto* owner = new QObject(parent);
    // A record that already has a parent stays with it and is not freed with this load.
    for (const QVariant& item : items)
        if (auto* o = item.value<QObject*>(); o && !o->parent()) o->setParent(owner);
    return owner;
}
} // namespace

ContactsViewData::ContactsViewData(QObject* parent)
    : QObject(parent),
      _contactsList(new platform::ArrayCollection(this)),
      _directoryList(new platform::ArrayCollection(this)) {}

ContactsViewData::~ContactsViewData() = default;

void ContactsViewData::setDirectoryID(const QString& id) {
    // Qt compares a null and an empty QString as equal, so isNull() is compared too: going from
    // one to the other counts as a change.
    if (_directoryID == id && _directoryID.isNull() == id.isNull()) return;
    _directoryID = id;
    emit directoryIDChanged();
}

void ContactsViewData::setScrollY(int y) {
    if (_scrollY == y) return;
    _scrollY = y;
    emit scrollYChanged();
}

void ContactsViewData::sortByName(QVariantList& contacts) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // One key per entry: comparing keys is far cheaper than comparing texts 10,000 times over.
    QList<QPair<QCollatorSortKey, QVariant>> keyed;
    keyed.reserve(contacts.size());
    for (const QVariant& c : contacts) {
        // An entry that is no ContactSummary sorts by an empty name.
        const auto* contact = c.value<ContactSummary*>();
        keyed.append({collator.sortKey(contact ? contact->Name() : QString()), c});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    for (qsizetype i = 0; i < keyed.size(); ++i) contacts[i] = keyed[i].second;
}

void ContactsViewData::replaceContacts(const QVariantList& contacts) {
    QVariantList sorted = contacts;
    sortByName(sorted);
    QObject* owner = adopt(this, sorted);
    _contactsList->setSource(sorted);
    if (_contactsOwner) _contactsOwner->deleteLater();
    _contactsOwner = owner;
}

void ContactsViewData::replaceDirectories(const QVariantList& directories) {
    QObject* owner = adopt(this, directories);
    _directoryList->setSource(directories);
    if (_directoriesOwner) _directoriesOwner->deleteLater();
    _directoriesOwner = owner;
}
