#pragma once

#include <QObject>
#include <QPointer>

class ContactSummary;
namespace platform {
class ArrayCollection;
}

// The homepage's navigation data: the favourites it last showed, handed back by the tab when the
// screen is made again, so that they show at once. It owns the rows it shows and lives with the
// home tab, so a row stays valid for as long as a screen or the signed-in user may hold it.
class HomepageViewData : public QObject {
    Q_OBJECT
public:
    explicit HomepageViewData(QObject* parent = nullptr);
    ~HomepageViewData() override;

    // The rows shown, in the order of the server's reply; null until the first favourites.
    platform::ArrayCollection* FavouritesItems() const { return _items; }
    // A new collection of rows (adopted), replacing the shown one; the rows of the one before
    // go once control returns to the event loop, so a handler still holding one may finish.
    void setFavouritesItems(const QList<ContactSummary*>& rows);

    // The serial of the newest favourites load whose reply has been shown.
    qint64 shownLoad = 0;

private:
    QPointer<platform::ArrayCollection> _items;
};
