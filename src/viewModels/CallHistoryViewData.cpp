/*
 * Holds call records in an ArrayCollection and makes itself their parent, so that they live as
 * long as the model unless they are replaced. Replacing swaps in a new collection and announces
 * it; appending extends the current one without a signal from here. Both routes pass through
 * adopt().
 */
#include "viewModels/CallHistoryViewData.h"

#include "dto/CallSummary.h"
#include "platform/ui/ArrayCollection.h"

#include <QSet>

CallHistoryViewData::CallHistoryViewData(QObject* parent)
    : QObject(parent), _history(new platform::ArrayCollection(this)) {}

void CallHistoryViewData::setScrollY(int y) {
    if (_scrollY == y) return;
    _scrollY = y;
    emit scrollYChanged();
}

void CallHistoryViewData::setPageNumber(int page) {
    if (_pageNumber == page) return;
    _pageNumber = page;
    emit pageNumberChanged();
}

QVariantList CallHistoryViewData::historyItems() const { return _history->source(); }

QVariantList CallHistoryViewData::adopt(const QVariantList& items) {
    for (const QVariant& item : items)
        if (auto* call = qobject_cast<CallSummary*>(item.value<QObject*>())) call->setParent(this);
    return items;
}

void CallHistoryViewData::setHistoryItems(const QVariantList& items) {
    platform::ArrayCollection* old = _history;
    const QVariantList previous = old->source();
    _history = new platform::ArrayCollection(adopt(items), this);
    // Rows may still show the old records until the list takes the new collection.
    QSet<QObject*> kept;
    for (const QVariant& item : items) kept.insert(item.value<QObject*>());
    // A record in both lists must survive: replacing A, B with B, C schedules only A for deletion.
    // A record that has since been given another parent is left alone too.
    for (const QVariant& item : previous)
        if (auto* call = qobject_cast<CallSummary*>(item.value<QObject*>()); call && call->parent() == this && !kept.contains(call))
            call->deleteLater();
    old->deleteLater();
    emit historyChanged();
}

void CallHistoryViewData::appendHistory(const QVariantList& items) { _history->addAll(adopt(items)); }
