/*
 * Keeps a button and a list in step and closes the list on an outside tap. A pick travels from the
 * list's change event to the button's label, then to the menu's own event, then to close().
 * Opening starts a timer, and when it fires the menu becomes an event filter on the whole
 * application. Three flags carry that state: whether presses are being taken, whether a release is
 * still owed to a swallowed press, and whether the filter is installed.
 */
#include "components/Menu.h"

#include "components/MenuItemEvent.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Stage.h"
#include "platform/ui/VerticalLayout.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace platform;

Menu::Menu(QWidget* parent)
    : UIComponent(parent), _btnToggle(new Button), _listContainer(new UIComponent), _list(new List),
      _interceptTimer(new Timer(INTERCEPT_DELAY_MS, 1, this)) {
    _btnToggle->setObjectName(QStringLiteral("btnToggle"));
    _btnToggle->setStyleName(QStringLiteral("menuToggle"));
    _btnToggle->setLabel(ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Choose")));
    _listContainer->setObjectName(QStringLiteral("listContainer"));
    _list->setObjectName(QStringLiteral("list"));
    auto* column = new VerticalLayout(this);
    column->setCrossAlign(BoxLayout::Align::Justify);
    column->addWidget(_btnToggle);
    column->addWidget(_listContainer);
    auto* box = new VerticalLayout(_listContainer);
    box->setCrossAlign(BoxLayout::Align::Justify);
    box->setPadding(1);  // inside the border
    box->addWidget(_list);
    _list->setPercentHeight(100);
    _listContainer->setVisible(false);
    _listContainer->setIncludeInLayout(false);
    _listContainer->installEventFilter(this);
    _list->setItemRenderer([this] {
        auto* row = new MenuItemRenderer;
        row->iconFunction = _iconFunction;
        return row;
    });

    _btnToggle->addEventListener(MouseEvent::CLICK, [this](Event&) { toggle(); }, this);
    _list->addEventListener(
        IndexChangeEvent::CHANGE,
        [this](Event& e) {
            const int index = static_cast<IndexChangeEvent&>(e).newIndex();
            const QVariant item = _provider ? _provider->getItemAt(index) : QVariant();
            MenuItemEvent picked(MenuItemEvent::ITEM_SELECTED, false, false, index, item);
            // The button is relabelled before listeners run, so a listener that calls
            // setSelectedIndex() has the last word; the box is still open while they run.
            _btnToggle->setLabel(itemText(item));
            dispatchEvent(picked);
            close();
        },
        this);
    addEventListener(CREATION_COMPLETE, [this](Event&) { _list->setLabelField(_labelField); }, this);
    connect(_interceptTimer, &Timer::timer, this, [this] { startIntercepting(); });
}

Menu::~Menu() { removeFilter(); }

void Menu::setDataProvider(ArrayCollection* items) {
    _provider = items;
    _list->setDataProvider(items);
}

void Menu::setIconFunction(MenuItemRenderer::IconFunction fn) {
    _iconFunction = std::move(fn);
    // A row copies the function when it is made, so rows made earlier hold the old one and the
    // list is given a factory again.
    _list->setItemRenderer([this] {
        auto* row = new MenuItemRenderer;
        row->iconFunction = _iconFunction;
        return row;
    });
}

QString Menu::itemText(const QVariant& item) const {
    if (item.isNull() || !item.isValid())
        return ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Choose"));
    return _list->itemToLabel(item);
}

int Menu::selectedIndex() const { return _list->selectedIndex(); }

void Menu::setSelectedIndex(int index) {
    _list->setSelectedIndex(index);
    _btnToggle->setLabel(itemText(_provider ? _provider->getItemAt(index) : QVariant()));
}

bool Menu::isOpen() const { return _listContainer->isVisibleTo(this); }

void Menu::toggle() {
    if (isOpen()) {
        close();
        return;
    }
    open();
}

void Menu::open() {
    const int count = _provider ? _provider->length() : 0;
    // The 2 covers the box's padding of 1 above and below: 5 rows of 80 give 402.
    int h = _itemHeight * count + 2;
    // No taller than the room the parent has under the button.
    if (QWidget* p = parentWidget()) {
        // A parent 500 high with a button of 90 leaves 412, so 6 rows asking for 482 are cut to
        // 412.
        const int room = static_cast<int>(DesignMetrics::toDesign(p->height() - _btnToggle->height())) + 2;
        if (h > room) h = room;
    }
    _listContainer->setFixedHeight(DesignMetrics::px(h));
    _listContainer->setVisible(true);
    _listContainer->setIncludeInLayout(true);
    raise();
    updateGeometry();
    if (layout()) layout()->activate();
    // Every opening waits the full delay; until then presses reach their targets, so a quick
    // second tap on the button closes the box through toggle().
    _interceptTimer->stop();
    _interceptTimer->reset();
    _interceptTimer->start();
}

void Menu::startIntercepting() {
    // A box closed again before the delay ran out takes no taps.
    if (!isOpen() || _intercepting) return;
    _intercepting = true;
    // The filter may still be there from an earlier press whose release has not come.
    if (!_filterInstalled) qApp->installEventFilter(this);
    _filterInstalled = true;
}

void Menu::removeFilter() {
    if (_filterInstalled) qApp->removeEventFilter(this);
    _filterInstalled = false;
}

void Menu::close() {
    _listContainer->setVisible(false);
    _listContainer->setIncludeInLayout(false);
    _interceptTimer->stop();
    _intercepting = false;
    // The release of a swallowed press is swallowed too, so the filter stays until it comes.
    if (!_swallowRelease) removeFilter();
    updateGeometry();
    if (layout()) layout()->activate();
}

bool Menu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _listContainer) {
        if (event->type() == QEvent::Paint) {
            QPainter p(_listContainer);
            p.fillRect(_listContainer->rect(), Qt::white);
            p.setPen(QColor(0xCCCDCE));
            p.drawRect(_listContainer->rect().adjusted(0, 0, -1, -1));
        }
        return false;
    }
    const QEvent::Type type = event->type();
    // Qt reports the second press of a quick pair as a double click, so it has to count as a
    // press.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    // An application filter sees events for every kind of object, windows included; only widgets
    // can be cast below.
    if (!watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    if (type == QEvent::MouseButtonRelease) {
        if (!_swallowRelease) return false;
        _swallowRelease = false;
        // Reopened in the meantime, the menu still needs its filter.
        if (!_intercepting) removeFilter();
        return true;
    }
    if (!_intercepting || target->window() != window()) return false;
    // A row of the open list picks on release, before a tap is complete: it goes through.
    if (_list == target || _list->isAncestorOf(target)) return false;
    // Set before close(), which would otherwise remove the filter and let the release through. The
    // toggle button counts as outside, so a press on it closes the box without reaching toggle(),
    // which would open it again.
    _swallowRelease = true;
    close();
    return true;
}

