/*
 * Drives a sliding panel through a loop of gesture, request and state. eventFilter turns a swipe
 * or a tap into requestOpen on the host menu and changes no state itself. stateChanged then moves
 * the navigator and shows or hides the panel and the mask, and updateDisplayList sizes the parts.
 * All of them share _menuWidth, which stays at 300 until setNavigator is called.
 */
#include "skins/BraskViewMenuSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/RectGraphic.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/ViewMenu.h"

#include <QMouseEvent>
#include <exception>

using namespace platform;

// _content is a child of _chrome, so it hides along with it and its geometry is relative to it.
BraskViewMenuSkin::BraskViewMenuSkin(QWidget* parent)
    : DeclarativeSkin(parent), _background(new RectGraphic(this)), _chrome(new UIComponent(this)),
      _content(new UIComponent(_chrome)), _mask(new UIComponent(this)) {
    declarePart(QStringLiteral("background"), _background);
    declarePart(QStringLiteral("chromeGroup"), _chrome);
    declarePart(QStringLiteral("contentGroup"), _content);
    declarePart(QStringLiteral("modalMask"), _mask);
    setChromeColorEnabled(false);
    new VerticalLayout(_content);
    _background->setFillColor(QColor(0x10233F));
    _chrome->hide();
    _mask->hide();
    _mask->installEventFilter(this);
    _chrome->installEventFilter(this);
    setStates({QStringLiteral("normal"), QStringLiteral("disabled"), QStringLiteral("normalAndLandscape"),
               QStringLiteral("disabledAndLandscape"), QStringLiteral("closed"), QStringLiteral("closedAndLandscape")});
    setOverride(QStringLiteral("disabled"), QString(), QStringLiteral("alpha"), 0.5);
}

// Rounds down 85% of the width, then applies the cap: 600 gives 510, while 1000 gives 850 and is
// cut to 600. The cap grows as density falls, to 1200 at 160. density must not be zero, as it
// divides.
int BraskViewMenuSkin::menuWidthFor(int applicationWidth, int density) {
    return std::min(static_cast<int>(applicationWidth * 0.85), MAX_WIDTH * 320 / density);
}

// Only stores the values; a navigator already moved stays put until the next state change. The
// QPointer turns null if the navigator is destroyed, hence the checks before each move.
void BraskViewMenuSkin::setNavigator(TabbedViewNavigator* navigator, int applicationWidth) {
    _navigator = navigator;
    _menuWidth = menuWidthFor(applicationWidth);
}

void BraskViewMenuSkin::stateChanged(const QString& oldState, const QString& newState) {
    try {
        const bool open = newState == u"normal" || newState == u"disabled" || newState == u"normalAndLandscape" ||
                          newState == u"disabledAndLandscape";
        // Only the two portrait states move the application; the slide is immediate here.
        if (_navigator && newState == u"normal") _navigator->move(DesignMetrics::px(_menuWidth), _navigator->y());
        if (_navigator && newState == u"closed") _navigator->move(0, _navigator->y());
        // An empty oldState means there was no earlier state, so a skin that starts out open keeps
        // its panel and mask hidden.
        _chrome->setVisible(open && !oldState.isEmpty());
        _mask->setVisible(open && !oldState.isEmpty());
        if (open) {
            // The order matters: the panel is raised last so that it lies above the mask and
            // receives its own presses.
            _mask->raise();
            _chrome->raise();
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BraskViewMenuSkin.updateDisplayList:  exception {0}, {1}"), e.what(), "no stack trace");
    }
    // Stands outside the try block so that the base class hears of the change even after a caught
    // exception.
    DeclarativeSkin::stateChanged(oldState, newState);
}

QSize BraskViewMenuSkin::measure() const {
    QSize size(DesignMetrics::px(_menuWidth), DesignMetrics::px(MEASURED_HEIGHT));
    try {
        // Content wider than the menu widens the measured size; narrower content leaves it alone.
        size.setWidth(std::max(size.width(), _content->sizeHint().width()));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BraskViewMenuSkin.measure:  exception {0}, {1}"), e.what(), "no stack trace");
    }
    return size;
}

void BraskViewMenuSkin::updateDisplayList(int width, int height) {
    try {
        const int panel = std::min(width, DesignMetrics::px(_menuWidth));
        _mask->setGeometry(0, 0, width, height);
        _chrome->setGeometry(0, 0, panel, height);
        _background->setGeometry(0, 0, panel, height);
        _content->setGeometry(0, 0, panel, height);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BraskViewMenuSkin.updateDisplayList:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}

bool BraskViewMenuSkin::eventFilter(QObject* watched, QEvent* event) {
    auto* menu = qobject_cast<ViewMenu*>(hostComponent());
    if (!menu) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        _pressAt = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const QPoint d = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - _pressAt;
        // A swipe must be long and mostly horizontal. With px(60) equal to 60, a move of 80 by 30
        // counts, but 80 by 45 does not, since 80 is under 90.
        const bool swipe = std::abs(d.x()) > DesignMetrics::px(60) && std::abs(d.x()) > 2 * std::abs(d.y());
        if (watched == _chrome && swipe) {
            menu->requestOpen(d.x() > 0);
            return true;
        }
        if (watched == _mask && !swipe && d.manhattanLength() < DesignMetrics::px(20)) {
            menu->requestOpen(false);
            return true;
        }
    }
    return false;
}
