#pragma once

#include "platform/ui/DataGroup.h"
#include "platform/ui/UIComponent.h"

#include "platform/ui/Animation.h"
#include "platform/ui/ArrayCollection.h"

#include <QPointer>

namespace platform {
class Animation;
class ArrayCollection;
class BusyIndicator;
class Label;
class List;
class Timer;
} // namespace platform

// The scrolling list of the contact, chat and call-history screens: the toolkit's list with
// pull-to-refresh ("dataRefresh" when the first row is pulled down past 100 and let go), paging
// ("fetchNextPage" half a second after the end is reached) and a report of every row tap
// ("itemClick"). The owner keeps the data; the list learns that it has answered when the data
// changes, and ends an unanswered refresh or page load itself after timeoutMilliseconds.
// Pulling and paging work only when the owner listens for "dataRefresh" by the time the list's
// creation completes.
class PullDownList : public platform::UIComponent {
    Q_OBJECT
    Q_PROPERTY(int scrollY READ scrollY WRITE setScrollY)
public:
    static inline const QString DATA_REFRESH = QStringLiteral("dataRefresh");
    static inline const QString FETCH_NEXT_PAGE = QStringLiteral("fetchNextPage");
    static constexpr int Y_THRESHOLD = -100;  // design pixels
    static constexpr int HOLD_POSITION = -72;
    static constexpr int SCROLL_DURATION_MS = 250;
    static constexpr int PAGING_DELAY_MS = 500;

    explicit PullDownList(QWidget* parent = nullptr);
    ~PullDownList() override;

    platform::ArrayCollection* dataProvider() const { return _provider; }
    void setDataProvider(platform::ArrayCollection* items);  // not owned
    bool enableSelection() const { return _enableSelection; }
    void setEnableSelection(bool enable) { _enableSelection = enable; }
    bool useInfiniteScrolling() const { return _useInfiniteScrolling; }
    void setUseInfiniteScrolling(bool use) { _useInfiniteScrolling = use; }
    void setItemRenderer(platform::DataGroup::RendererFactory factory);
    int timeoutMilliseconds() const { return _timeoutMs; }
    void setTimeoutMilliseconds(int ms) { _timeoutMs = ms; }
    int scrollY() const;
    void setScrollY(int y);

    bool isUpdating() const { return _isUpdating; }
    bool isFetchingPage() const { return _isFetchingPage; }

    platform::List* lbItems() const { return _lbItems; }
    platform::Label* lblMessage() const { return _lblMessage; }
    platform::UIComponent* busyIndicator() const { return _busyIndicator; }
    platform::UIComponent* pageLoadIndicator() const { return _pageLoadIndicator; }

protected:
    void updateDisplayList(int width, int height) override;

private:
    void onCreationComplete();
    void onScroll(double position);
    void onTouchRelease();
    void onProviderReplaced();
    void resetView();
    void subscribeTo(platform::ArrayCollection* items);
    void animateTo(double position, std::function<void()> done = {});
    void placeIndicators(double position);
    double designPosition() const;  // the content's scroll position in design pixels
    void restartSafetyTimer();

    platform::List* _lbItems;
    platform::Label* _lblMessage;
    platform::UIComponent* _busyIndicator;
    platform::UIComponent* _pageLoadIndicator;
    QPointer<platform::ArrayCollection> _provider;
    QPointer<platform::ArrayCollection> _subscribed;
    platform::DataGroup::RendererFactory _itemRenderer;
    bool _enableSelection = false;
    bool _useInfiniteScrolling = false;
    int _timeoutMs = 10000;
    bool _isUpdating = false;
    bool _isFetchingPage = false;
    bool _pullEnabled = false;
    bool _watching = false;
    double _scrollRestorePosition = 0;
    QPointer<platform::Animation> _pendingEnd;
    platform::Timer* _resetTimeout;
    platform::Timer* _requestPagingTimeout;
};
