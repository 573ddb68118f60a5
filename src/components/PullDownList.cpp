/*
 * Wraps the toolkit's list and runs two waits on it, a pull refresh (_isUpdating) and a page load
 * (_isFetchingPage). Scrolling moves the indicators and detects the end of the content, and a
 * touch release past the threshold starts a refresh. Both waits end in resetView(), called by a
 * change in the subscribed collection or by the shared safety timer, or in onProviderReplaced()
 * when the owner sets a collection. Positions in the data group are device pixels, while
 * thresholds and animateTo() use design pixels, so values are converted between them.
 */
#include "components/PullDownList.h"

#include "components/ScrollingEvent.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CollectionEvent.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Scroller.h"

using namespace platform;

namespace {
QString resourceText(const char* key) {
    return ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// Used for both the refresh and the page-load spinner. Its height is the 72 that the content is
// held down, so the row exactly fills the gap above the held content. It lets the mouse through,
// so the list under it can still be dragged.
UIComponent* spinnerRow(QWidget* parent) {
    auto* row = new UIComponent(parent);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new HorizontalLayout(row);
    layout->setMainAlign(BoxLayout::Align::Center);
    layout->setCrossAlign(BoxLayout::Align::Center);
    layout->addWidget(new BusyIndicator);
    row->setFixedHeight(DesignMetrics::px(-PullDownList::HOLD_POSITION));
    row->hide();
    return row;
}
} // namespace

PullDownList::PullDownList(QWidget* parent)
    : UIComponent(parent), _lbItems(new List(this)), _lblMessage(new Label(this)), _busyIndicator(spinnerRow(this)),
      _pageLoadIndicator(spinnerRow(this)), _resetTimeout(new Timer(10000, 1, this)),
      _requestPagingTimeout(new Timer(PAGING_DELAY_MS, 1, this)) {
    _lbItems->setObjectName(QStringLiteral("lbItems"));
    _lblMessage->setObjectName(QStringLiteral("lblMessage"));
    _busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    _pageLoadIndicator->setObjectName(QStringLiteral("pageLoadIndicator"));
    _lblMessage->setStyleName(QStringLiteral("pullMessage"));
    _lblMessage->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    _lblMessage->setText(resourceText("PullDownToRefresh"));
    _lblMessage->hide();
    _lblMessage->setFixedHeight(DesignMetrics::px(60));

    connect(_resetTimeout, &Timer::timer, this, [this] { resetView(); });
    connect(_requestPagingTimeout, &Timer::timer, this, [this] {
        _pageLoadIndicator->show();
        _pageLoadIndicator->raise();
        // Taken when the delay ends, not when the end was reached, so it includes any scrolling in
        // that half second. resetView() returns the list to this place.
        _scrollRestorePosition = _lbItems->dataGroup()->verticalScrollPosition();
        dispatchEvent(Event(FETCH_NEXT_PAGE));
    });

    _lbItems->addEventListener(
        IndexChangeEvent::CHANGING,
        [this](Event& e) {
            auto& change = static_cast<IndexChangeEvent&>(e);
            // Cancelling the change keeps the row from being selected, but the tap is still
            // reported below. Without a provider the reported item is an invalid QVariant.
            if (!_enableSelection) change.preventDefault();
            const int index = change.newIndex();
            const QVariant item = _provider ? _provider->getItemAt(index) : QVariant();
            dispatchEvent(ItemClickEvent(ItemClickEvent::ITEM_CLICK, index, item));
        },
        this);
    _lbItems->scroller()->addEventListener(
        Scroller::TOUCH_INTERACTION_START, [this](Event&) { dispatchEvent(ScrollingEvent(ScrollingEvent::SCROLLING_STARTED)); },
        this);
    addEventListener(CREATION_COMPLETE, [this](Event&) { onCreationComplete(); }, this);
}

PullDownList::~PullDownList() {
    // Child widgets are destroyed in the QWidget destructor, after this class's members are gone
    // but before QObject cuts the connections. An animation ending then would run its action on a
    // dead list.
    if (_pendingEnd) disconnect(_pendingEnd, nullptr, this, nullptr);
    // The collection is not owned and may outlive the list, so it must not keep a listener that
    // points here.
    if (_subscribed) _subscribed->removeEventListeners(CollectionEvent::COLLECTION_CHANGE, this);
}

void PullDownList::onCreationComplete() {
    _lblMessage->move(0, -_lblMessage->height());
    if (_itemRenderer) _lbItems->setItemRenderer(_itemRenderer);
    if (hasEventListener(DATA_REFRESH)) {
        _pullEnabled = true;
        connect(_lbItems->dataGroup(), &Viewport::verticalScrollPositionChanged, this,
                [this](double p) { guarded("PullDownList.scroll", [&] { onScroll(p); }); });
        _lbItems->scroller()->addEventListener(Scroller::TOUCH_INTERACTION_END, [this](Event&) { onTouchRelease(); },
                                              this);
    }
    _watching = true;
    // The provider given before creation is heard as well, or an owner that appends a page to
    // it would only see its page load end by the safety timer.
    if (_provider) subscribeTo(_provider);
}

void PullDownList::setItemRenderer(DataGroup::RendererFactory factory) {
    _itemRenderer = std::move(factory);
    // Before initialization the factory is only stored; onCreationComplete() hands it to the list.
    if (initialized()) _lbItems->setItemRenderer(_itemRenderer);
}

void PullDownList::setDataProvider(ArrayCollection* items) {
    _provider = items;
    _lbItems->setDataProvider(items);
    // Until creation completes there is no wait to end, and onCreationComplete() does the
    // subscribing.
    if (_watching) onProviderReplaced();
}

double PullDownList::designPosition() const { return DesignMetrics::toDesign(_lbItems->dataGroup()->verticalScrollPosition()); }

void PullDownList::placeIndicators(double position) {
    _lblMessage->move(0, static_cast<int>(-position) - _lblMessage->height());
    _busyIndicator->move(0, static_cast<int>(-position) - _busyIndicator->height());
}

void PullDownList::onScroll(double position) {
    placeIndicators(position);
    const double p = DesignMetrics::toDesign(position);
    _lblMessage->setVisible(p < 0);
    if (p < 0) _lblMessage->raise();
    if (!_isUpdating)
        _lblMessage->setText(resourceText(p < Y_THRESHOLD ? "ReleaseToRefresh" : "PullDownToRefresh"));
    // The p > 10 test keeps a list that fits its view from asking for pages while at rest: with
    // content 500 and height 800 the limit is -300, which position 0 already passes. With content
    // 2000 and height 800 paging starts at 1200.
    if (_useInfiniteScrolling && !_isFetchingPage && p > 10) {
        const DataGroup* g = _lbItems->dataGroup();
        if (position >= g->contentHeight() - g->height()) {
            // Raised before the delay runs, so further scroll events at the end do not restart it.
            // The safety time also starts here and therefore includes the paging delay.
            _isFetchingPage = true;
            _requestPagingTimeout->stop();
            _requestPagingTimeout->start();
            restartSafetyTimer();
        }
    }
}

void PullDownList::restartSafetyTimer() {
    _resetTimeout->stop();
    // The delay is read at each start, so a timeout set by the owner applies from the next refresh
    // or page load, not to one already running.
    _resetTimeout->setDelay(_timeoutMs);
    _resetTimeout->reset();
    _resetTimeout->start();
}

void PullDownList::onTouchRelease() {
    guarded("PullDownList.release", [&] {
        if (_isUpdating || designPosition() >= Y_THRESHOLD) return;
        _lbItems->scroller()->stopAnimations();
        animateTo(HOLD_POSITION);
        if (_provider && _subscribed != _provider) subscribeTo(_provider);
        _watching = true;
        restartSafetyTimer();
        // Blank for as long as the refresh runs, since onScroll() leaves the text alone while
        // _isUpdating is set.
        _lblMessage->setText(QString());
        _busyIndicator->show();
        _busyIndicator->raise();
        // Must be set before the dispatch: an owner that changes the collection inside its handler
        // triggers resetView() at once, and a later assignment would leave the list updating with
        // no answer to come.
        _isUpdating = true;
        dispatchEvent(Event(DATA_REFRESH));
    });
}

void PullDownList::subscribeTo(ArrayCollection* items) {
    // Dropping the old collection first means that its later changes cannot end a wait that
    // belongs to the new one.
    if (_subscribed) _subscribed->removeEventListeners(CollectionEvent::COLLECTION_CHANGE, this);
    _subscribed = items;
    if (items) items->addEventListener(CollectionEvent::COLLECTION_CHANGE, [this](Event&) { resetView(); }, this);
}

// A newly set collection counts as the answer to both waits. Unlike resetView(), this does not
// scroll back to the saved paging position, which belonged to the previous data, and it allows
// paging again at once.
void PullDownList::onProviderReplaced() {
    if (_provider) subscribeTo(_provider);
    if (_isUpdating) animateTo(0);
    _isUpdating = false;
    _isFetchingPage = false;
    _busyIndicator->hide();
    _pageLoadIndicator->hide();
}

void PullDownList::resetView() {
    _resetTimeout->stop();
    if (_isFetchingPage) {
        // Paging is possible again only once the list is back where the end was reached.
        animateTo(DesignMetrics::toDesign(_scrollRestorePosition), [this] { _isFetchingPage = false; });
    }
    if (_isUpdating) animateTo(0);
    _isUpdating = false;
    _busyIndicator->hide();
    _pageLoadIndicator->hide();
}

void PullDownList::animateTo(double position, std::function<void()> done) {
    Animation* a = Animation::animate(_lbItems->dataGroup(), "verticalScrollPosition",
                                      static_cast<double>(DesignMetrics::px(position)), SCROLL_DURATION_MS);
    if (!done) return;
    // Also when the animation is stopped before its end (a written scrollY, a new pull): the
    // action must still run, or paging would never be possible again.
    _pendingEnd = a;
    connect(a, &QObject::destroyed, this, [done] { guarded("PullDownList.animationEnd", done); });
}

// In the data group's own pixels, not design pixels, as is the value taken by setScrollY().
int PullDownList::scrollY() const { return static_cast<int>(_lbItems->dataGroup()->verticalScrollPosition()); }

void PullDownList::setScrollY(int y) {
    if (!_lbItems->dataGroup()) return;
    // A running animation would otherwise overwrite the position written next.
    _lbItems->scroller()->stopAnimations();
    _lbItems->dataGroup()->setVerticalScrollPosition(y);
}

void PullDownList::updateDisplayList(int width, int height) {
    _lbItems->setGeometry(0, 0, width, height);
    _lblMessage->resize(width, _lblMessage->height());
    _busyIndicator->resize(width, _busyIndicator->height());
    _pageLoadIndicator->setGeometry(0, height - _pageLoadIndicator->height(), width, _pageLoadIndicator->height());
    placeIndicators(_lbItems->dataGroup()->verticalScrollPosition());
}
