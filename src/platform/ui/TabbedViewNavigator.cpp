/*
 * Keeps a list of navigators, shows the one at _selected, and places a bar of buttons along the
 * bottom edge. New tabs go through attach() into _navigators and then, in the same order, into
 * _items, so an index means the same tab in the list and in the bar. A tap ends up in
 * setSelectedIndex() like a call from code; that method asks listeners, swaps the navigators,
 * moves the bar's selection and reports the change. The selected navigator's current view decides
 * whether the bar shows, and layoutChildren() divides the height accordingly.
 */
#include "platform/ui/TabbedViewNavigator.h"

#include "platform/ui/ArrayCollection.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"

namespace platform {

TabbedViewNavigator::TabbedViewNavigator(QWidget* parent)
    : UIComponent(parent), _items(new ArrayCollection(this)), _tabBar(new ButtonBar(this)) {
    _tabBar->setObjectName(QStringLiteral("tabBar"));
    _tabBar->setRequireSelection(true);
    _tabBar->setDataProvider(_items);
    // The tab bar never changes tabs by itself: every change goes through setSelectedIndex, so
    // user taps and code raise the same events.
    _tabBar->addEventListener(
        IndexChangeEvent::CHANGING,
        [this](Event& e) {
            auto& change = static_cast<IndexChangeEvent&>(e);
            change.preventDefault();
            setSelectedIndex(change.newIndex());
        },
        this);
}

TabbedViewNavigator::~TabbedViewNavigator() = default;

void TabbedViewNavigator::addNavigator(ViewNavigator* navigator) { addNavigators({navigator}); }

void TabbedViewNavigator::addNavigators(const QList<ViewNavigator*>& navigators) {
    QVariantList added;
    for (ViewNavigator* navigator : navigators)
        if (attach(navigator)) added.append(QVariant::fromValue<QObject*>(navigator));
    if (added.isEmpty()) return;
    // One change of the bar's items: its buttons are made once, all together.
    _items->addAll(added);
    // Comes after the items are in, so that the bar marks the tab that attach() may just have
    // selected.
    _tabBar->setSelectedIndex(_selected);
    layoutChildren();
}

// Null and navigators already held are refused, so addNavigators() makes no button for them. While
// no tab is selected the new one takes index size - 1, which is 0 for the first, and starts active
// and visible; later ones start inactive and hidden.
bool TabbedViewNavigator::attach(ViewNavigator* navigator) {
    if (!navigator || _navigators.contains(navigator)) return false;
    navigator->setParent(this);
    _navigators.append(navigator);
    const bool first = _selected < 0;
    navigator->setActive(first);
    navigator->setVisible(first);
    if (first) _selected = static_cast<int>(_navigators.size() - 1);
    connect(navigator, &ViewNavigator::activeViewChanged, this, [this, navigator](View* view) {
        // A view change in a tab that is not selected must not decide whether the bar shows.
        if (navigator == selectedNavigator()) watchActiveView(navigator, view);
    });
    auto refresh = [this, navigator] { _tabBar->refreshButton(indexOf(navigator)); };
    connect(navigator, &ViewNavigator::labelChanged, this, refresh);
    connect(navigator, &ViewNavigator::iconChanged, this, refresh);
    connect(navigator, &ViewNavigator::badgeChanged, this, refresh);
    return true;
}

QList<ViewNavigator*> TabbedViewNavigator::navigators() const {
    QList<ViewNavigator*> out;
    // An entry turns null when its navigator is deleted elsewhere. It is skipped here but still
    // takes up an index in navigatorAt() and length(), so positions in this list can differ from
    // tab indexes.
    for (const auto& n : _navigators)
        if (n) out.append(n);
    return out;
}

ViewNavigator* TabbedViewNavigator::navigatorAt(int index) const {
    return index >= 0 && index < _navigators.size() ? _navigators.at(index).data() : nullptr;
}

int TabbedViewNavigator::indexOf(const ViewNavigator* navigator) const {
    for (int i = 0; i < _navigators.size(); ++i)
        if (_navigators.at(i) == navigator) return i;
    return -1;
}

View* TabbedViewNavigator::activeView() const {
    ViewNavigator* n = selectedNavigator();
    return n ? n->activeView() : nullptr;
}

bool TabbedViewNavigator::setSelectedIndex(int index) {
    if (index < 0 || index >= length() || index == _selected) return false;
    const int old = _selected;
    IndexChangeEvent changing(IndexChangeEvent::CHANGING, old, index, true);
    dispatchEvent(changing);
    if (changing.isDefaultPrevented()) {
        _tabBar->setSelectedIndex(_selected);
        return false;
    }
    if (index >= length()) return false;  // a listener removed tabs
    if (ViewNavigator* leaving = navigatorAt(old)) {
        leaving->setActive(false);
        leaving->hide();
    }
    // Moved before the new navigator is activated, so that an activeViewChanged it raises passes
    // the selectedNavigator() test made in attach().
    _selected = index;
    ViewNavigator* arriving = navigatorAt(index);
    arriving->show();
    arriving->setActive(true);
    _tabBar->setSelectedIndex(index);
    // Runs before CHANGE goes out, so listeners find the bar and the layout already matching the
    // new tab.
    watchActiveView(arriving, arriving->activeView());
    dispatchEvent(IndexChangeEvent(IndexChangeEvent::CHANGE, old, index));
    return true;
}

void TabbedViewNavigator::watchActiveView(ViewNavigator*, View* view) {
    // Dropping the old connection first leaves at most one view steering the bar, also when the
    // same view comes in twice. _watched is null if that view was deleted meanwhile.
    if (_watched) disconnect(_watched, &View::tabBarVisibleChanged, this, nullptr);
    _watched = view;
    if (view) connect(view, &View::tabBarVisibleChanged, this, [this] { layoutChildren(); });
    layoutChildren();
}

bool TabbedViewNavigator::isTabBarShown() const {
    View* v = activeView();
    return !v || v->tabBarVisible();
}

void TabbedViewNavigator::commitNow() {
    if (ViewNavigator* n = selectedNavigator()) n->commitNow();
}

void TabbedViewNavigator::layoutChildren() {
    const bool bar = isTabBarShown();
    // With a height of 800 and a bar of 100, the bar starts at 700 and the navigators get the 700
    // above it; without the bar they get all 800. Hidden navigators are sized too, so a tab has
    // its proper size when it is selected.
    const int barH = bar ? _tabBar->sizeHint().height() : 0;
    _tabBar->setVisible(bar);
    if (bar) _tabBar->setGeometry(0, height() - barH, width(), barH);
    for (const auto& n : _navigators)
        if (n) n->setGeometry(0, 0, width(), std::max(0, height() - barH));
}

void TabbedViewNavigator::updateDisplayList(int, int) { layoutChildren(); }

bool TabbedViewNavigator::handleBackKey() {
    ViewNavigator* n = selectedNavigator();
    return n && n->handleBackKey();
}

} // namespace platform
