/*
 * Shows a paged, filterable call list and keeps its model from one activation to the next.
 * Activation settles on a model, asks for page 1 and starts listening for the next-page event; the
 * reply replaces the records and the cached copy, while later pages are appended. Both filters
 * work on the records already loaded, through one filter function on the model's collection.
 * `_listGeneration` ties a pending page to the list it was asked for, and `_storedByThisScreen`
 * carries over from a deactivation to the next activation, so the model in memory is used again
 * rather than read back from the store.
 */
#include "views/CallHistoryView.h"

#include "CallSummaryItemRenderer.h"
#include "Cache.h"
#include "Main.h"
#include "User.h"
#include "WCF.h"
#include "components/PullDownList.h"
#include "components/TabRootButtons.h"
#include "dto/CallSummary.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "viewModels/CallHistoryViewData.h"
#include "views/NotificationViewNavigator.h"

#include <QCoreApplication>
#include <QLineEdit>

using platform::DesignMetrics;

namespace {

QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// Handed to TabRootButtons as a function, so the tab is looked up when it is called and not when
// the view is built; null while Main does not exist.
NotificationViewNavigator* historyTab() { return Main::exists() ? Main::Instance().tabHistory() : nullptr; }

// The records of a page reply; nothing for a reply that is not a non-empty array of records.
std::optional<QVariantList> parsePage(const QString& reply) {
    try {
        return CallSummary::ArrayFromJSON(reply);
    } catch (const std::exception& e) {
        // A parse error ends here: the callers see only nullopt, for which onFirstPage shows an
        // empty list and cacheFirstPage stores an invalid value.
        LogHelper::error(QStringLiteral("CallHistoryView: unreadable history page: {0}"), e.what());
        return std::nullopt;
    }
}

// The cache's copy of page 1 has records of its own, so a reload of the list never leaves the
// card holding records that are gone; the previous copy goes when a new one comes.
QObject*& cachedPageOwner() {
    // Returned by reference so that cacheFirstPage can both read and replace the pointer; there is
    // one owner for the whole process, whichever view made it.
    static QObject* owner = nullptr;
    return owner;
}

void cacheFirstPage(const QString& reply) {
    // The deletion waits for the event loop, so the old records still exist while this function
    // puts the new value in the cache. They are children of the owner and go with it.
    if (QObject* old = cachedPageOwner()) old->deleteLater();
    // Cleared before parsing: after an unreadable reply the pointer would otherwise still name the
    // deleted owner, and the next call would use it.
    cachedPageOwner() = nullptr;
    std::optional<QVariantList> copy = parsePage(reply);
    if (copy) {
        // The application is the parent, not the view, so the cached records outlive the screen
        // that fetched them.
        auto* owner = new QObject(QCoreApplication::instance());
        for (const QVariant& item : *copy)
            if (QObject* o = item.value<QObject*>()) o->setParent(owner);
        cachedPageOwner() = owner;
    }
    // A failed parse overwrites the entry with an invalid value; keeping the old entry would leave
    // the cache pointing at records about to be deleted.
    Cache::Instance().Add(Cache::KEY_CALL_HISTORY, copy ? QVariant(*copy) : QVariant());
}

} // namespace

// Builds the column from top to bottom: filters, busy row, list. The model is attached after the
// widgets are set up, because attaching it runs passesFilter's inputs, the button bar and the text
// field, and hands the collection to the list.
CallHistoryView::CallHistoryView()
    : _listHistory(new PullDownList), _bbCallType(new platform::ButtonBar), _txtFilter(new QLineEdit),
      _biHistory(new platform::BusyIndicator) {
    setObjectName(QStringLiteral("CallHistoryView"));
    setTitle(resource("History_Title"));
    _buttons = new TabRootButtons(this, &historyTab);

    // The four call-type choices: all, missed, outgoing, incoming.
    auto* choices = new platform::ArrayCollection(this);
    // The order is a contract with passesFilter, which switches on the selected index: 0 all, 1
    // missed, 2 outgoing, 3 incoming. A new choice in the middle needs the cases there renumbered.
    for (const char* key : {"History_All", "History_Missed", "History_Outgoing", "History_Incoming"})
        choices->addItem(QVariantMap{{QStringLiteral("label"), resource(key)}});
    _bbCallType->setObjectName(QStringLiteral("bbCallType"));
    _bbCallType->setStyleName(QStringLiteral("filterBar"));
    _bbCallType->setRequireSelection(true);
    _bbCallType->setDataProvider(choices);
    _bbCallType->setSelectedIndex(0);
    _bbCallType->setFixedHeight(DesignMetrics::px(64));
    _bbCallType->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event&) { applyFilter(); }, this);

    _txtFilter->setObjectName(QStringLiteral("txtFilter"));
    _txtFilter->setPlaceholderText(resource("History_FilterPrompt"));
    _txtFilter->setClearButtonEnabled(true);
    _txtFilter->setFixedHeight(DesignMetrics::px(72));
    // The sizes fill %1 to %4 in order: border, radius, side padding, font. The border is held to
    // at least 1 so that it still shows where px(2) comes out as 0.
    _txtFilter->setStyleSheet(QStringLiteral("QLineEdit { border: %1px solid #D5DBE3; border-radius: %2px; background: #FFFFFF;"
                                             " padding: 0 %3px; font-size: %4px; color: #1B2A41; }"
                                             " QLineEdit:focus { border-color: #2A6FC9; }")
                                  .arg(std::max(1, DesignMetrics::px(2)))
                                  .arg(DesignMetrics::px(12))
                                  .arg(DesignMetrics::px(18))
                                  .arg(DesignMetrics::px(28)));
    connect(_txtFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });

    auto* filters = new QWidget;
    auto* filterColumn = new platform::VerticalLayout(filters);
    filterColumn->setPaddings(DesignMetrics::px(24), DesignMetrics::px(18), DesignMetrics::px(24), DesignMetrics::px(18));
    filterColumn->setGap(DesignMetrics::px(16));
    filterColumn->setCrossAlign(platform::BoxLayout::Align::Justify);
    filterColumn->addWidget(_bbCallType);
    filterColumn->addWidget(_txtFilter);
    contentLayout()->addWidget(filters);

    _biHistory->setObjectName(QStringLiteral("biHistory"));
    _biHistory->setFixedSize(DesignMetrics::px(BUSY_INDICATOR_SIZE), DesignMetrics::px(BUSY_INDICATOR_SIZE));
    _busyRow = new platform::UIComponent;
    auto* busyLine = new platform::HorizontalLayout(_busyRow);
    busyLine->setMainAlign(platform::BoxLayout::Align::Center);
    busyLine->setPaddings(0, DesignMetrics::px(12), 0, DesignMetrics::px(12));
    busyLine->addWidget(_biHistory);
    contentLayout()->addWidget(_busyRow);
    showBusy(false);

    _listHistory->setObjectName(QStringLiteral("listHistory"));
    _listHistory->setUseInfiniteScrolling(true);
    _listHistory->setItemRenderer([] { return new CallSummaryItemRenderer; });
    _listHistory->setPercentHeight(100);
    _listHistory->setPercentWidth(100);
    _listHistory->addEventListener(PullDownList::DATA_REFRESH, [this](platform::Event&) { onRefresh(); }, this);
    contentLayout()->addWidget(_listHistory);

    // A fresh model is in place before the first activation, since handlers such as onRefresh
    // write to `_viewData` without checking it.
    setViewData(new CallHistoryViewData(this));
    addEventListener(VIEW_ACTIVATE, [this](platform::Event&) { onActivate(); }, this);
    addEventListener(VIEW_DEACTIVATE, [this](platform::Event&) { onDeactivate(); }, this);
}

bool CallHistoryView::SipIsConnected() const { return TabRootButtons::SipIsConnected(); }

// Takes ownership of data, which must not be null: the old model is deleted later and the new one
// becomes a child of the view. Passing the current model again returns early, as it would
// otherwise be scheduled for deletion while still in use.
void CallHistoryView::setViewData(CallHistoryViewData* data) {
    if (_viewData == data) return;
    if (_viewData) _viewData->deleteLater();
    _viewData = data;
    data->setParent(this);
    // Reads `_viewData` when it runs instead of capturing data, so a late signal from the replaced
    // model still attaches the current one. The filter is set and applied before the list gets the
    // collection.
    const auto attach = [this] {
        _viewData->history()->setFilterFunction([this](const QVariant& item) { return passesFilter(item); });
        _viewData->history()->refresh();
        _listHistory->setDataProvider(_viewData->history());
    };
    connect(data, &CallHistoryViewData::historyChanged, this, attach);
    attach();
}

// Visibility and layout are switched together, so the hidden row leaves no gap above the list.
void CallHistoryView::showBusy(bool busy) {
    _busyRow->setVisible(busy);
    _busyRow->setIncludeInLayout(busy);
    _biHistory->setVisible(busy);
}

void CallHistoryView::onActivate() {
    _buttons->refresh();
    // The model this screen stored at its deactivation is the one it holds, start times included;
    // a new screen (or one after a restart) starts from the stored one.
    if (!_storedByThisScreen) {
        const QVariant stored = persistenceManager().getProperty(STORE_KEY);
        // The cast gives null both when nothing is stored and when the stored object is of another
        // type; either way the screen starts with a fresh model.
        if (auto* model = qobject_cast<CallHistoryViewData*>(stored.value<QObject*>())) {
            setViewData(model);
        } else {
            platform::ObjectSerializer::dispose(stored);
            setViewData(new CallHistoryViewData(this));
            // Only a fresh model shows the indicator; a restored one already has its records to
            // display while page 1 loads.
            showBusy(true);
        }
    }
    // The flag is good for one activation; onDeactivate has to set it again.
    _storedByThisScreen = false;
    // Asked for at each activation, so a restored list is brought up to date too.
    requestFirstPage();
    // The view can be activated many times in its life; a second listener would request a page
    // twice for one event.
    if (!_listHistory->hasEventListener(PullDownList::FETCH_NEXT_PAGE))
        _listHistory->addEventListener(PullDownList::FETCH_NEXT_PAGE, [this](platform::Event& e) { onNextPage(e); }, this);
}

void CallHistoryView::onDeactivate() {
    if (!_viewData) return;
    // The position must be in the model before it is stored; onFirstPage reads it back to return
    // to the same place.
    _viewData->setScrollY(_listHistory->scrollY());
    platform::ApplicationStore& store = persistenceManager();
    store.setProperty(STORE_KEY, QVariant::fromValue<QObject*>(_viewData.data()));
    store.save();
    _storedByThisScreen = true;
}

void CallHistoryView::requestFirstPage() {
    const WCF::Token token = WCF::Instance().GetCallHistory(1);
    if (!token) return;
    // The reply may come after the view is gone, so the responders hold a guarded pointer.
    // HandleError runs in either case.
    const QPointer<CallHistoryView> self(this);
    token->addResponder({[self](const platform::net::ResultEvent& e) {
                             if (self) self->onFirstPage(e.result);
                         },
                         [self](const platform::net::FaultEvent& f) {
                             if (self) self->onFault(f.fault.faultDetail);
                             WCF::HandleError(f);
                         }});
}

// An empty reply leaves the list as it is, while an unreadable one empties it. The text is parsed
// a second time here because the cached records belong to another owner.
void CallHistoryView::onFirstPage(const QString& reply) {
    showBusy(false);
    if (reply.isEmpty()) return;
    cacheFirstPage(reply);
    // Raised before the records change, so a later page still on its way is recognised as
    // belonging to the old list.
    ++_listGeneration;
    std::optional<QVariantList> records = parsePage(reply);
    _viewData->setHistoryItems(records ? *records : QVariantList());
    _viewData->setPageNumber(1);
    if (_viewData->scrollY() > 0) {
        const QPointer<CallHistoryViewData> model(_viewData);
        // Deferred so the list can take in the new rows first. The position is applied only if the
        // view still uses the same model; after a pull-down it is 0 and this step is skipped.
        platform::callLater(this, [this, model] {
            if (model && model == _viewData) _listHistory->setScrollY(model->scrollY());
        });
    }
}

void CallHistoryView::onNextPage(platform::Event&) {
    const int page = _viewData->pageNumber() + 1;
    const WCF::Token token = WCF::Instance().GetCallHistory(page);
    if (!token) return;
    const QPointer<CallHistoryView> self(this);
    // Captured at the time of sending and compared with the current value when the reply comes.
    const int generation = _listGeneration;
    token->addResponder({[self, generation](const platform::net::ResultEvent& e) {
                             // A pull-down since the request began: this page belongs to the old list.
                             if (!self || self->_listGeneration != generation || !self->_viewData || e.result.isEmpty()) return;
                             std::optional<QVariantList> records = parsePage(e.result);
                             if (records && !records->isEmpty()) {
                                 // The number moves on only when records arrive. From page 1 the
                                 // request is for 2; if that comes back without records the number
                                 // stays 1, and the next event asks for 2 again.
                                 self->_viewData->setPageNumber(self->_viewData->pageNumber() + 1);
                                 self->_viewData->appendHistory(*records);
                             } else {
                                 self->_viewData->history()->refresh();
                             }
                         },
                         [self](const platform::net::FaultEvent& f) {
                             if (self) self->onFault(f.fault.faultDetail);
                             WCF::HandleError(f);
                         }});
}

// Setting the position to 0 keeps onFirstPage from scrolling back down. The records are not
// cleared here; they are replaced when the reply arrives.
void CallHistoryView::onRefresh() {
    _viewData->setScrollY(0);
    _viewData->setPageNumber(1);
    requestFirstPage();
}

void CallHistoryView::onFault(const QString& fault) {
    showBusy(false);
    LogHelper::error(QStringLiteral("Error fetching call history: {0}"), fault);
}

void CallHistoryView::applyFilter() {
    if (!_viewData) return;
    _viewData->history()->setFilterFunction([this](const QVariant& item) { return passesFilter(item); });
    _viewData->history()->refresh();
}

// An item must pass both the call type and the text; an item that is not a CallSummary passes
// untested.
bool CallHistoryView::passesFilter(const QVariant& item) const {
    const auto* call = qobject_cast<const CallSummary*>(item.value<QObject*>());
    if (!call) return true;
    switch (_bbCallType->selectedIndex()) {
    case 1:
        if (!call->IsMissedCall()) return false;
        break;
    case 2:
        if (!call->IsOutgoing()) return false;
        break;
    case 3:
        // Incoming means not outgoing, so a missed call that is not outgoing appears under both
        // Missed and Incoming.
        if (call->IsOutgoing()) return false;
        break;
    default:
        break;
    }
    const QString text = _txtFilter->text();
    if (text.isEmpty()) return true;
    // Matched in lower case anywhere in the number or the name, so "Ann" finds "Joanne". The text
    // is used as typed, spaces included.
    const QString needle = text.toLower();
    return (!call->DisplayNumber().isEmpty() && call->DisplayNumber().toLower().contains(needle)) ||
           (!call->Name().isEmpty() && call->Name().toLower().contains(needle));
}

void CallHistoryView::willDeactivate() {
    double recId = 0;
    // Takes the first record as the newest, so it relies on the list being newest first. With no
    // records the id stays 0 and is still sent.
    if (_viewData && !_viewData->historyItems().isEmpty())
        if (auto* newest = qobject_cast<CallSummary*>(_viewData->historyItems().first().value<QObject*>())) recId = newest->RecID();
    // Format 'f' with no decimals writes the id in full: 1234567, where the default would give
    // 1.23457e+06.
    LogHelper::info(QStringLiteral("Set last seen recID: {0}"), QString::number(recId, 'f', 0));
    WCF::Instance().SetLastSeenRecID(recId);
    if (User* user = User::CurrentUser()) user->setMissedCallCount(0);
    if (Main::exists()) Main::Instance().tabHistory()->setBadge(0);
}
