#include "views/HomepageViewData.h"

#include "User.h"
#include "dto/ContactSummary.h"
#include "platform/ui/ArrayCollection.h"

HomepageViewData::HomepageViewData(QObject* parent) : QObject(parent) {}

HomepageViewData::~HomepageViewData() {
    // The signed-in user lists some of these rows as its favourites; it must not keep them.
    if (User* user = User::CurrentUser()) {
        QList<ContactSummary*> kept = user->Favourites();
        const qsizetype before = kept.size();
        kept.removeIf([this](ContactSummary* c) { return c && _items && c->parent() == _items.data(); });
        if (kept.size() != before) user->setFavourites(kept);
    }
}

void HomepageViewData::setFavouritesItems(const QList<ContactSummary*>& rows) {
    auto* items = new platform::ArrayCollection(this);
    QVariantList source;
    source.reserve(rows.size());
    for (ContactSummary* row : rows) {
        row->setParent(items);
        source.append(QVariant::fromValue(row));
    }
    items->setSource(source);
    if (_items) {
        // Rows carried over into the new collection are not deleted with the old one.
        _items->deleteLater();
    }
    _items = items;
}
