/*
 * Gives widgets style lookup, deferred layout, opacity and life-cycle events. A style is sought in
 * the component's inline values, then in the merged sheet values cached per generation, then in
 * its ancestors or the global style. Invalidation marks the display list dirty and queues one
 * validateNow(), while a resize runs updateDisplayList() at once. The first Polish or Show event
 * triggers initialize(), and a change of parent leads to a walk that tells the subtree whether it
 * is on the stage.
 */
#include "platform/ui/UIComponent.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/LayoutPass.h"
#include "platform/ui/Stage.h"
#include "platform/ui/StyleManager.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <algorithm>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>

namespace platform {

UIComponent::UIComponent(QWidget* parent) : QWidget(parent) {
    // An empty name stands for any style, since a new sheet may change them all.
    connect(&StyleManager::instance(), &StyleManager::stylesChanged, this, [this] { styleChanged(QString()); });
    // A component made straight into a tree on the stage is on it from the start; it raises
    // "addedToStage" only when it is added later.
    for (QWidget* w = parent; w; w = w->parentWidget())
        if (qobject_cast<Stage*>(w)) {
            _onStage = true;
            break;
        }
}

UIComponent::~UIComponent() = default;

// ---- styles ----------------------------------------------------------------------------------

void UIComponent::setStyleName(const QString& name) {
    if (name == _styleName) return;
    _styleName = name;
    _styleNames = name.split(u' ', Qt::SkipEmptyParts);
    // The manager's generation starts at 1 and is bumped from there, so 0 forces ensureMerged() to
    // resolve again with the new names.
    _mergedGeneration = 0;
    notifyStyleChange(QString());
}

// Lists the class names from the most derived up to, but not including, QWidget, with namespaces
// cut off: a platform::ToggleSwitch gives "ToggleSwitch", "UIComponent". The list is the same for
// all objects of a class, so it is built once per meta-object and kept.
QStringList UIComponent::typeChain() const {
    static QHash<const QMetaObject*, QStringList> chains;
    const QMetaObject* mo = metaObject();
    auto it = chains.constFind(mo);
    if (it != chains.constEnd()) return *it;
    QStringList chain;
    for (const QMetaObject* m = mo; m && m != &QWidget::staticMetaObject; m = m->superClass()) {
        QString name = QString::fromLatin1(m->className());
        const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
        if (colons >= 0) name = name.mid(colons + 2);
        chain.append(name);
    }
    chains.insert(mo, chain);
    return chain;
}

void UIComponent::ensureMerged() const {
    const quint64 gen = StyleManager::instance().generation();
    if (_mergedGeneration == gen) return;
    _merged = StyleManager::instance().resolve(typeChain(), _styleNames);
    _mergedGeneration = gen;
}

QVariant UIComponent::getStyle(const QString& name) const {
    const auto own = _inline.constFind(name);
    if (own != _inline.constEnd()) return *own;
    ensureMerged();
    const auto declared = _merged.constFind(name);
    if (declared != _merged.constEnd()) return *declared;
    if (StyleManager::isInheriting(name)) {
        // The nearest component ancestor answers with its own full lookup, which climbs further if
        // it must; the global style is thus reached at the topmost component.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* c = qobject_cast<UIComponent*>(w)) return c->getStyle(name);
    }
    return StyleManager::instance().globalStyle(name);
}

void UIComponent::setStyle(const QString& name, const QVariant& value) {
    // The same value again changes nothing; restyling for it would measure and lay out again.
    const auto own = _inline.constFind(name);
    // An invalid value means removal, which changes nothing when there is no inline value to
    // remove.
    if (value.isValid() ? own != _inline.constEnd() && *own == value : own == _inline.constEnd()) return;
    if (value.isValid())
        _inline.insert(name, value);
    else
        _inline.remove(name);
    notifyStyleChange(name);
}

double UIComponent::styleNumber(const QString& name, double fallback) const {
    const QVariant v = getStyle(name);
    if (!v.isValid()) return fallback;
    // A colour read as a number becomes 0xRRGGBB without its alpha: pure red gives 0xFF0000, or
    // 16711680.
    if (v.metaType().id() == QMetaType::QColor) return v.value<QColor>().rgb() & 0xFFFFFF;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

QColor UIComponent::styleColor(const QString& name, const QColor& fallback) const {
    const QVariant v = getStyle(name);
    if (!v.isValid()) return fallback;
    if (v.metaType().id() == QMetaType::QColor) return v.value<QColor>();
    bool ok = false;
    const uint n = v.toUInt(&ok);
    // Numbers are tried before colour names, and fromRgb() ignores the top byte, so the result is
    // opaque.
    if (ok) return QColor::fromRgb(n);
    const QColor named(v.toString());
    return named.isValid() ? named : fallback;
}

QColor UIComponent::declaredBackground() const {
    QColor c = styleColor(QStringLiteral("backgroundColor"));
    // The style's alpha multiplies the colour's own: a half transparent colour with
    // backgroundAlpha 0.5 ends at 0.25. An invalid colour is returned as it is.
    if (c.isValid())
        c.setAlphaF(static_cast<float>(std::clamp(styleNumber(QStringLiteral("backgroundAlpha"), 1), 0.0, 1.0) * c.alphaF()));
    return c;
}

QString UIComponent::styleString(const QString& name, const QString& fallback) const {
    const QVariant v = getStyle(name);
    return v.isValid() ? v.toString() : fallback;
}

QFont UIComponent::styleFont() const {
    QFont f = font();
    const QString family = styleString(QStringLiteral("fontFamily"));
    if (!family.isEmpty()) f.setFamily(family);
    const double size = styleNumber(QStringLiteral("fontSize"), 0);
    // A size of 0 or less keeps the widget's own; a tiny one is raised to 1, since a pixel size
    // must be above zero.
    if (size > 0) f.setPixelSize(std::max(1, DesignMetrics::px(size)));
    f.setBold(styleString(QStringLiteral("fontWeight")) == u"bold");
    f.setItalic(styleString(QStringLiteral("fontStyle")) == u"italic");
    const double tracking = styleNumber(QStringLiteral("trackingLeft"), 0) + styleNumber(QStringLiteral("trackingRight"), 0);
    // Both sides are added into one gap between letters: 2 and 1 at a scale of 2 give 6 pixels.
    if (tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, DesignMetrics::scale() * tracking);
    return f;
}

void UIComponent::notifyStyleChange(const QString& name) {
    guarded("UIComponent.styleChanged", [&] { styleChanged(name); });
    // A style that does not inherit concerns this component alone. An empty name or an inheriting
    // style can change what descendants look up, so findChildren() reaches them at any depth.
    if (!name.isEmpty() && !StyleManager::isInheriting(name)) return;
    for (UIComponent* child : findChildren<UIComponent*>())
        guarded("UIComponent.styleChanged", [&] { child->styleChanged(name); });
}

void UIComponent::styleChanged(const QString&) {
    invalidateSize();
    invalidateDisplayList();
    update();
}

// ---- layout ----------------------------------------------------------------------------------

void UIComponent::setIncludeInLayout(bool include) {
    if (include == _includeInLayout) return;
    _includeInLayout = include;
    updateGeometry();
    if (QWidget* p = parentWidget())
        if (QLayout* l = p->layout()) l->invalidate();
}

void UIComponent::setPercentWidth(double percent) {
    if (percent == _percentWidth) return;
    _percentWidth = percent;
    updateGeometry();
}

void UIComponent::setPercentHeight(double percent) {
    if (percent == _percentHeight) return;
    _percentHeight = percent;
    updateGeometry();
}

void UIComponent::invalidateSize() {
    // Asked while geometry is being handed out, a measure that comes out as the layout has just
    // read it needs no new pass: asking for one would run this same pass again, every turn.
    if (LayoutPass::running() && _measured) {
        QSize now;
        guarded("UIComponent.measure", [&] { now = measure(); });
        if (now == _lastMeasure) return;
    }
    updateGeometry();
}

void UIComponent::invalidateDisplayList() {
    _displayListDirty = true;
    scheduleValidation();
}

// Many invalidations in one turn share a single queued call. The flag is cleared before
// validateNow(), so an invalidation made during the pass can queue another.
void UIComponent::scheduleValidation() {
    if (_validationPending) return;
    _validationPending = true;
    callLater(this, [this] {
        _validationPending = false;
        validateNow();
    });
}

void UIComponent::validateNow() {
    if (QLayout* l = layout()) l->activate();
    // Tested after the layout is activated: if that resized this component, resizeEvent() has
    // already updated the display list and cleared the flag.
    if (!_displayListDirty) return;
    // Cleared before the update, so that an invalidation raised inside updateDisplayList() is not
    // lost.
    _displayListDirty = false;
    const LayoutPass pass;
    guarded("UIComponent.updateDisplayList", [&] { updateDisplayList(width(), height()); });
}

QSize UIComponent::sizeHint() const {
    QSize s;
    guarded("UIComponent.measure", [&] { s = measure(); });
    // Kept for invalidateSize(), which compares a fresh measure with what was last handed out;
    // _measured tells that there is such a value.
    _lastMeasure = s;
    _measured = true;
    return s;
}

QSize UIComponent::measure() const { return QWidget::sizeHint(); }

void UIComponent::updateDisplayList(int, int) {}

namespace {
// Clears a held-back painting that a widget took over from its parent, in it and in what it holds;
// a widget that was itself told not to paint keeps that, with all it holds.
void releaseInheritedUpdateHold(QWidget* w) {
    if (w->isWindow() || w->testAttribute(Qt::WA_ForceUpdatesDisabled) || !w->testAttribute(Qt::WA_UpdatesDisabled)) return;
    w->setAttribute(Qt::WA_UpdatesDisabled, false);
    w->update();
    for (QObject* child : w->children())
        if (child->isWidgetType()) releaseInheritedUpdateHold(static_cast<QWidget*>(child));
}
} // namespace

void UIComponent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The update below covers any pending one, so a validateNow() still queued finds nothing to
    // do.
    _displayListDirty = false;
    const LayoutPass pass;
    guarded("UIComponent.updateDisplayList", [&] { updateDisplayList(width(), height()); });
    // A size given while hidden reaches a widget only when it is shown or drawn into a picture (a
    // transition's snapshot), and then Qt holds back this one widget's painting while it answers.
    // Children made now (a list's rows) would take that hold over for good, since Qt lifts it from
    // this widget alone: they are released here.
    const bool heldForThisEvent = testAttribute(Qt::WA_UpdatesDisabled) && !testAttribute(Qt::WA_ForceUpdatesDisabled) &&
                                  (isWindow() || !parentWidget() || parentWidget()->updatesEnabled());
    if (!heldForThisEvent) return;
    for (QObject* child : children())
        if (child->isWidgetType()) releaseInheritedUpdateHold(static_cast<QWidget*>(child));
}

void UIComponent::setAlpha(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == _alpha) return;
    _alpha = alpha;
    applyAlpha();
}

void UIComponent::applyAlpha() {
    // Full opacity needs no effect, and removing it spares drawing the widget through an
    // off-screen picture. Qt deletes the effect that is replaced, so applyAlpha() makes a new one
    // when alpha drops below 1 again.
    if (_alpha >= 1) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(_alpha);
}

// ---- life ------------------------------------------------------------------------------------

namespace {
void initializeChildren(QWidget* root) {
    for (QObject* o : root->children()) {
        if (!o->isWidgetType()) continue;
        // Stops at a component, whose initialize() takes care of what it holds; plain widgets in
        // between are only passed through.
        if (auto* c = qobject_cast<UIComponent*>(o))
            c->initialize();
        else
            initializeChildren(static_cast<QWidget*>(o));
    }
}
} // namespace

void UIComponent::initialize() {
    if (_initialized) return;
    // Set before the children are made, so a Show or Polish event arriving meanwhile does not
    // start this again. Existing children are initialised before the event below, which makes
    // creation complete from the inside out.
    _initialized = true;
    guarded("UIComponent.createChildren", [&] { createChildren(); });
    initializeChildren(this);
    dispatchEvent(Event(CREATION_COMPLETE));
}

Stage* UIComponent::stage() const { return Stage::of(this); }

bool UIComponent::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        refreshStage();
        break;
    case QEvent::Polish:
    case QEvent::Show:
        if (!_initialized) {
            // QWidget handles the event first, and initialize() follows; whichever of Polish and
            // Show comes first does it, and the other takes the ordinary path.
            const bool handled = QWidget::event(event);
            initialize();
            return handled;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void UIComponent::refreshStage() {
    const bool now = Stage::of(this) != nullptr;
    if (now == _onStage) return;
    // Qt sends ParentChange to the moved widget alone, so its descendants learn of the stage
    // through this walk.
    setOnStageTree(this, now);
}

void UIComponent::setOnStageTree(QWidget* root, bool onStage) {
    if (auto* c = qobject_cast<UIComponent*>(root)) {
        // The flag keeps a component from hearing the same news twice; its children are visited
        // even so, as their flags may differ.
        if (c->_onStage != onStage) {
            c->_onStage = onStage;
            c->dispatchEvent(Event(onStage ? ADDED_TO_STAGE : REMOVED_FROM_STAGE));
        }
    }
    // A listener may delete children while we walk them.
    QList<QPointer<QWidget>> kids;
    for (QObject* o : root->children())
        if (o->isWidgetType()) kids.append(static_cast<QWidget*>(o));
    for (const QPointer<QWidget>& w : kids)
        if (w) setOnStageTree(w, onStage);
}

} // namespace platform
