#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace platform {
class ArrayCollection;
}

// What the contact search keeps across the times its navigator makes the screen anew: the text
// of the last search started, its results (owned here) and the list's scroll position.
class SearchViewData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int scrollY READ scrollY WRITE setScrollY NOTIFY scrollYChanged)
public:
    explicit SearchViewData(QObject* parent = nullptr);
    ~SearchViewData() override;

    QString searchText() const { return _searchText; }
    void setSearchText(const QString& text);
    int scrollY() const { return _scrollY; }
    void setScrollY(int y);
    // Counts the searches started, so that a reply can tell whether it is still wanted.
    int searchGeneration() const { return _generation; }

    platform::ArrayCollection* searchResults() const { return _searchResults; }
    // A new empty result list for a new search; the old results go once control returns to the loop.
    void startNewResults();
    // Takes ownership of the contacts and inserts them at index (appends for -1).
    void addResults(const QVariantList& contacts, int index = -1);

signals:
    void searchTextChanged();
    void scrollYChanged();

private:
    QString _searchText;
    int _scrollY = 0;
    int _generation = 0;
    platform::ArrayCollection* _searchResults;
    QPointer<QObject> _owner;
};
