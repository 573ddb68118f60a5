#pragma once

#include "viewModels/CallHistoryViewData.h"
#include "views/BaseView.h"

#include <QPointer>

class PullDownList;
class QLineEdit;
class TabRootButtons;
namespace platform {
class ButtonBar;
class BusyIndicator;
class Event;
class UIComponent;
} // namespace platform

// The call history, the first screen of the history tab: the user's calls newest first, in pages
// of 50 loaded as the list reaches its end, narrowed by call type and by a text, pulled down to
// reload. Its model survives the screen's re-creation and a restart in the application store;
// page 1 also goes to the shared cache, where the contact card finds a party's recent calls.
class CallHistoryView : public BaseView {
    Q_OBJECT
public:
    static constexpr int PAGE_SIZE = 50;
    static inline const QString STORE_KEY = QStringLiteral("CallHistory");

    CallHistoryView();

    // Leaving the history marks what it shows as seen: the missed calls are cleared, and so is
    // the tab's badge.
    void willDeactivate();
    bool SipIsConnected() const;

    CallHistoryViewData* viewData() const { return _viewData; }
    PullDownList* listHistory() const { return _listHistory; }
    platform::ButtonBar* bbCallType() const { return _bbCallType; }
    QLineEdit* txtFilter() const { return _txtFilter; }
    platform::BusyIndicator* biHistory() const { return _biHistory; }
    TabRootButtons* actionButtons() const { return _buttons; }

private:
    void onActivate();
    void onDeactivate();
    void setViewData(CallHistoryViewData* data);
    void requestFirstPage();
    void onFirstPage(const QString& reply);
    void onNextPage(platform::Event& event);
    void onRefresh();
    void onFault(const QString& fault);
    void applyFilter();
    bool passesFilter(const QVariant& item) const;
    void showBusy(bool busy);

    QPointer<CallHistoryViewData> _viewData;
    PullDownList* _listHistory;
    platform::ButtonBar* _bbCallType;
    QLineEdit* _txtFilter;
    platform::BusyIndicator* _biHistory;
    platform::UIComponent* _busyRow;
    TabRootButtons* _buttons;
    // Each page-1 reply starts a new list; a page asked for an older list is dropped.
    int _listGeneration = 0;
    // The model in memory is the one this screen stored at its last deactivation.
    bool _storedByThisScreen = false;
};
