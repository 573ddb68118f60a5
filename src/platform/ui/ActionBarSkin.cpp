/*
 * Lays out and paints the bar from its host's title, content and styles. Attaching copies the
 * title and calls refreshContent(), which moves the host's widgets into the groups and then runs
 * updateDisplayList(). That pass measures the two side groups first, since the title gets the room
 * they leave. Painting uses the same design-pixel heights, so the strips line up with the groups.
 */
#include "platform/ui/ActionBarSkin.h"

#include "platform/ui/ActionBar.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"

#include <QLinearGradient>
#include <QPainter>

namespace platform {

ActionBarSkin::ActionBarSkin(QWidget* parent)
    : Skin(parent), _navigationGroup(new UIComponent(this)), _titleGroup(new UIComponent(this)),
      _actionGroup(new UIComponent(this)), _titleDisplay(new Label(_titleGroup)) {
    _navigationGroup->setObjectName(QStringLiteral("navigationGroup"));
    _titleGroup->setObjectName(QStringLiteral("titleGroup"));
    _actionGroup->setObjectName(QStringLiteral("actionGroup"));
    _titleDisplay->setObjectName(QStringLiteral("titleDisplay"));
    // Only the side groups get a layout, which the static casts to a layout elsewhere rely on; the
    // title group's children are placed by hand in updateDisplayList().
    for (UIComponent* g : {_navigationGroup, _actionGroup}) {
        auto* l = new HorizontalLayout(g);
        l->setCrossAlign(BoxLayout::Align::Justify);
    }
}

HorizontalLayout* ActionBarSkin::navigationGroupLayout() const {
    return static_cast<HorizontalLayout*>(_navigationGroup->layout());
}

HorizontalLayout* ActionBarSkin::actionGroupLayout() const {
    return static_cast<HorizontalLayout*>(_actionGroup->layout());
}

void ActionBarSkin::attached() {
    auto* bar = qobject_cast<ActionBar*>(hostComponent());
    if (!bar) return;
    // Attaching again must not connect a second time, or each title change would be handled twice.
    if (!_connected) {
        _connected = true;
        connect(bar, &ActionBar::titleChanged, this, [this, bar] {
            _titleDisplay->setText(bar->title());
            invalidateDisplayList();
        });
    }
    _titleDisplay->setText(bar->title());
    refreshContent();
}

void ActionBarSkin::refreshContent() {
    auto* bar = qobject_cast<ActionBar*>(hostComponent());
    if (!bar) return;
    // Deleting a layout item leaves its widget alive and still a child of the group, so the owner
    // can take it back.
    auto fill = [](UIComponent* group, const QList<QWidget*>& content) {
        auto* layout = static_cast<BoxLayout*>(group->layout());
        while (QLayoutItem* item = layout->takeAt(0)) delete item;
        for (QWidget* w : content) {
            layout->insertWidget(-1, w);
            w->show();
        }
        layout->invalidate();
    };
    fill(_navigationGroup, bar->navigationContent());
    fill(_actionGroup, bar->actionContent());
    if (QWidget* tc = bar->titleContent()) {
        tc->setParent(_titleGroup);
        // QWidget::setParent() hides the widget, so it has to be shown again.
        tc->show();
        _titleDisplay->hide();
    } else {
        _titleDisplay->show();
    }
    updateDisplayList(width(), height());
}

QSize ActionBarSkin::measure() const {
    // With the default values this is 86 + 1 + 3 = 90 design pixels.
    const int h = DesignMetrics::px(layoutContentGroupHeight + layoutBorderSize + layoutShadowHeight);
    return QSize(DesignMetrics::phoneSize().width(), h);
}

void ActionBarSkin::updateDisplayList(int width, int) {
    const int contentH = DesignMetrics::px(layoutContentGroupHeight);
    // An empty group takes no width, whatever size its layout would hint.
    const int nav = _navigationGroup->layout()->count() ? _navigationGroup->sizeHint().width() : 0;
    const int act = _actionGroup->layout()->count() ? _actionGroup->sizeHint().width() : 0;
    _navigationGroup->setGeometry(0, 0, nav, contentH);
    _actionGroup->setGeometry(width - act, 0, act, contentH);
    const int pad = DesignMetrics::px(layoutTitleGroupHorizontalPadding);
    const bool centred = !hostComponent() || hostComponent()->styleString(QStringLiteral("titleAlign"), QStringLiteral("center")) == u"center";
    // A centred title stays centred on the bar, so it takes the same room on both sides.
    const int side = centred ? std::max(nav, act) : nav;
    int left = side + pad;
    int right = centred ? width - side - pad : width - act - pad;
    // A title text too long for that room moves off centre, as little as it must, into the room
    // between the two groups, as a phone's navigation bar does; it is cut short only when even
    // that room is too small.
    const int wanted = _titleDisplay->sizeHint().width();
    // isHidden() is true only after an explicit hide, so this also works before the window is
    // shown. With title content in place the display is hidden, and the content keeps the centred
    // room.
    if (centred && !_titleDisplay->isHidden() && wanted > right - left) {
        const int freeLeft = nav + pad;
        const int freeRight = width - act - pad;
        // Example: width 640, nav 100, act 200, pad 26, wanted 250. The centred room is 226 to
        // 414, only 188 wide. Centring the text would start it at 195, but it must end by 414, so
        // left becomes 164 and right 414. Were wanted 400, left would stop at freeLeft, 126, and
        // the text would get 288.
        left = std::max(freeLeft, std::min(width / 2 - wanted / 2, freeRight - wanted));
        right = std::min(freeRight, left + wanted);
    }
    // On a bar narrower than its groups right can fall below left; the width is then 0, not
    // negative.
    const QRect title(left, 0, std::max(0, right - left), contentH);
    _titleGroup->setGeometry(title);
    _titleDisplay->setStyle(QStringLiteral("textAlign"), centred ? QStringLiteral("center") : QStringLiteral("left"));
    _titleDisplay->setGeometry(0, 0, title.width(), contentH);
    for (QObject* o : _titleGroup->children())
        if (o != _titleDisplay && o->isWidgetType()) static_cast<QWidget*>(o)->setGeometry(0, 0, title.width(), contentH);
}

void ActionBarSkin::paintEvent(QPaintEvent*) {
    const UIComponent* h = hostComponent();
    QPainter p(this);
    QColor chrome = h ? h->styleColor(QStringLiteral("chromeColor"), QColor(0x484848)) : QColor(0x484848);
    // The style may hold any number, so it is clamped to the range setAlphaF() accepts.
    chrome.setAlphaF(static_cast<float>(std::clamp(h ? h->styleNumber(QStringLiteral("backgroundAlpha"), 1) : 1.0, 0.0, 1.0)));
    const int contentH = DesignMetrics::px(layoutContentGroupHeight);
    const int border = DesignMetrics::px(layoutBorderSize);
    p.fillRect(0, 0, width(), contentH, chrome);
    // darker(150) divides the brightness by 1.5: the default 0x484848 gives a 0x303030 line.
    if (border > 0) p.fillRect(0, contentH, width(), border, chrome.darker(150));
    const int shadow = DesignMetrics::px(layoutShadowHeight);
    if (shadow > 0) {
        QLinearGradient g(0, contentH + border, 0, contentH + border + shadow);
        g.setColorAt(0, QColor(0, 0, 0, 60));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(0, contentH + border, width(), shadow, g);
    }
}

} // namespace platform
