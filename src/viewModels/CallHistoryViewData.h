#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace platform {
class ArrayCollection;
}

// What the history screen keeps across its re-creation and a restart: the scroll position, the
// number of the last page loaded and the loaded records (CallSummary, newest first). It is
// written to the application store whole; the records belong to it.
class CallHistoryViewData : public QObject {
    Q_OBJECT
    Q_PROPERTY(int scrollY READ scrollY WRITE setScrollY NOTIFY scrollYChanged)
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged)
    // The stored form of the records; the screen shows them through history().
    Q_PROPERTY(QVariantList history READ historyItems WRITE setHistoryItems NOTIFY historyChanged)

public:
    Q_INVOKABLE explicit CallHistoryViewData(QObject* parent = nullptr);

    int scrollY() const { return _scrollY; }
    void setScrollY(int y);
    int pageNumber() const { return _pageNumber; }
    void setPageNumber(int page);

    // The loaded records as the list shows them (a filter may hide some); never null.
    platform::ArrayCollection* history() const { return _history; }
    QVariantList historyItems() const;
    // Replaces the records by a new collection of these (CallSummary records are adopted; the
    // previous ones go once control returns to the event loop).
    void setHistoryItems(const QVariantList& items);
    // Adds records after those loaded, adopting them.
    void appendHistory(const QVariantList& items);

signals:
    void scrollYChanged();
    void pageNumberChanged();
    // history() is a new collection.
    void historyChanged();

private:
    QVariantList adopt(const QVariantList& items);

    int _scrollY = 0;
    int _pageNumber = 1;
    platform::ArrayCollection* _history;
};
