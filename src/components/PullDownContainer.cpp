/*
 * Puts pull-to-refresh on top of a skin's scroller. The skin supplies the scroller, hint label and
 * spinner; once creation completes, the viewport's scroll position drives where the hint and
 * spinner sit and which of them shows, and the end of a touch decides whether a refresh starts. A
 * negative scroll position means the content is pulled down below its top edge. _isUpdating spans
 * the time from the release to Reset() and blocks a second refresh meanwhile.
 */
#include "components/PullDownContainer.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Group.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Scroller.h"
#include "skins/PullDownContainerSkin.h"

using namespace platform;

namespace {
QString resourceText(const char* key) {
    return ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}
} // namespace

PullDownContainer::PullDownContainer(QWidget* parent) : SkinnableContainer(parent) {
    addEventListener(CREATION_COMPLETE, [this](Event&) { onCreationComplete(); }, this);
}

Skin* PullDownContainer::createDefaultSkin() { return new PullDownContainerSkin; }

void PullDownContainer::skinAttached(Skin* skin) {
    // A skin of another type is left to the base class; the part pointers then stay null and
    // viewport() returns null, which the other methods take as nothing to do.
    auto* s = qobject_cast<PullDownContainerSkin*>(skin);
    if (!s) {
        SkinnableContainer::skinAttached(skin);
        return;
    }
    _scroller = s->scrollContainer();
    _lblMessage = s->lblMessage();
    _busyIndicator = s->busyIndicator();
    s->contentHolder()->addElement(contentGroup());
    contentGroup()->show();
}

void PullDownContainer::skinDetached(Skin* skin) {
    SkinnableContainer::skinDetached(skin);
    _scroller = nullptr;
    _lblMessage = nullptr;
    _busyIndicator = nullptr;
}

Viewport* PullDownContainer::viewport() const { return _scroller ? _scroller->viewport() : nullptr; }

void PullDownContainer::onCreationComplete() {
    if (!hasEventListener(PULL_DOWN) || !viewport()) return;
    connect(viewport(), &Viewport::verticalScrollPositionChanged, this,
            [this](double p) { guarded("PullDownContainer.scroll", [&] { onScroll(p); }); });
    _scroller->addEventListener(Scroller::TOUCH_INTERACTION_END, [this](Event&) { onTouchRelease(); }, this);
}

void PullDownContainer::onScroll(double position) {
    if (!_lblMessage || !_busyIndicator) return;
    // The bottom edges of hint and spinner follow the content's top: at position -72 both end at y
    // 72, just above the content.
    _lblMessage->move(_lblMessage->x(), static_cast<int>(-position) - _lblMessage->height());
    _busyIndicator->move(_busyIndicator->x(), static_cast<int>(-position) - _busyIndicator->height());
    const double p = DesignMetrics::toDesign(position);
    // The hint's text first, so the spinner never flashes up for a notice while a hint is due.
    if (!_isUpdating) _lblMessage->setText(resourceText(p < Y_THRESHOLD ? "ReleaseToRefresh" : "PullDownToRefresh"));
    _lblMessage->setVisible(p < 0);
    _busyIndicator->setVisible(p < 0 && _lblMessage->text().isEmpty());
    _lblMessage->raise();
    _busyIndicator->raise();
}

void PullDownContainer::onTouchRelease() {
    guarded("PullDownContainer.release", [&] {
        Viewport* v = viewport();
        // The limit itself does not count: released at -100 nothing starts, at -101 it does,
        // matching the point where onScroll() changes the hint.
        if (_isUpdating || !v || DesignMetrics::toDesign(v->verticalScrollPosition()) >= Y_THRESHOLD) return;
        _scroller->stopAnimations();
        animateTo(HOLD_POSITION);
        if (_lblMessage) _lblMessage->setText(QString());
        if (_busyIndicator) _busyIndicator->show();
        // Set before the event goes out, so that a listener calling Reset() straight away is not
        // overruled afterwards.
        _isUpdating = true;
        dispatchEvent(Event(PULL_DOWN));
    });
}

void PullDownContainer::Reset() {
    _isUpdating = false;
    if (_busyIndicator) _busyIndicator->hide();
    // Content already scrolled to 0 or beyond stays where the user has it.
    if (Viewport* v = viewport(); v && v->verticalScrollPosition() < 0) animateTo(0);
}

void PullDownContainer::animateTo(double designPosition) {
    if (Viewport* v = viewport())
        Animation::animate(v, "verticalScrollPosition", static_cast<double>(DesignMetrics::px(designPosition)),
                           SCROLL_DURATION_MS);
}
