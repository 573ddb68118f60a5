/*
 * Gives a component a replaceable skin that draws it. The skin is made on first need: skin(),
 * measuring, layout and createChildren() all go through ensureSkin(), which tries the class named
 * by the skinClass style and then createDefaultSkin(). setSkin() adopts the result and passes it
 * the current state. Later changes arrive through changeEvent(), which updates the state, and
 * styleChanged(), which may swap the skin.
 */
#include "platform/ui/Skin.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/StyleManager.h"

#include <QEvent>
#include <algorithm>

namespace platform {

// ---- Skin ------------------------------------------------------------------------------------

Skin::Skin(QWidget* parent) : UIComponent(parent) {}

void Skin::setCurrentState(const QString& state) {
    if (state == _state) return;
    const QString old = _state;
    _state = state;
    guarded("Skin.stateChanged", [&] { stateChanged(old, state); });
}

void Skin::stateChanged(const QString&, const QString&) {
    invalidateDisplayList();
    update();
}

void Skin::setChromeColorEnabled(bool enabled) {
    _chromeColorEnabled = enabled;
    update();
}

QColor Skin::chromeTinted(const QColor& color) const {
    if (!_chromeColorEnabled) return color;
    // The host's chromeColor applies once the skin is attached; until then the skin looks up its
    // own.
    const UIComponent* from = _host ? static_cast<const UIComponent*>(_host.data()) : this;
    const QColor chrome = from->styleColor(QStringLiteral("chromeColor"), QColor(0xCC, 0xCC, 0xCC));
    // 0xCC (204) is neutral. A chrome channel of 255 adds 51, so 100 becomes 151 and 230 stops at
    // 255; one of 153 subtracts 51. Alpha is kept.
    auto shift = [](int c, int chromeChannel) { return std::clamp(c + chromeChannel - 0xCC, 0, 255); };
    return QColor(shift(color.red(), chrome.red()), shift(color.green(), chrome.green()),
                  shift(color.blue(), chrome.blue()), color.alpha());
}

// ---- SkinnableComponent ----------------------------------------------------------------------

SkinnableComponent::SkinnableComponent(QWidget* parent) : UIComponent(parent) {}

SkinnableComponent::~SkinnableComponent() = default;

QString SkinnableComponent::wantedSkinClass() const { return styleString(QStringLiteral("skinClass")); }

Skin* SkinnableComponent::skin() const {
    ensureSkin();
    return _skin;
}

void SkinnableComponent::ensureSkin() const {
    // _making stops recursion: if creating a skin leads back to skin(), that inner call gets null
    // instead of starting a second one.
    if (_skin || _making) return;
    _making = true;
    auto* self = const_cast<SkinnableComponent*>(this);
    Skin* made = nullptr;
    const QString name = wantedSkinClass();
    guarded("SkinnableComponent.createSkin", [&] {
        if (!name.isEmpty()) made = StyleManager::instance().createSkin(name);
        if (!made) made = self->createDefaultSkin();
    });
    // Records the requested name even when the default skin was used, so styleChanged() rebuilds
    // only when the request itself changes.
    _skinClass = name;
    _making = false;
    if (made) self->setSkin(made);
}

void SkinnableComponent::setSkin(Skin* skin) {
    if (skin == _skin) return;
    if (_skin) {
        Skin* old = _skin;
        // The component lets go of the old skin while it still exists; deleting first would hand
        // skinDetached() a dangling pointer.
        guarded("SkinnableComponent.skinDetached", [&] { skinDetached(old); });
        delete old;
    }
    _skin = skin;
    if (!_skin) return;
    _skin->setParent(this);
    // Host and geometry are set before attached() runs, so the skin can rely on both there. The
    // component's own hook follows, and the state comes after both.
    _skin->_host = this;
    _skin->setGeometry(rect());
    _skin->show();
    guarded("Skin.attached", [&] { _skin->attached(); });
    guarded("SkinnableComponent.skinAttached", [&] { skinAttached(_skin); });
    invalidateSkinState();
    updateGeometry();
}

QString SkinnableComponent::getCurrentSkinState() const {
    return isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled");
}

void SkinnableComponent::invalidateSkinState() {
    // Does not create a skin; setSkin() calls this again once there is one.
    if (!_skin) return;
    QString state;
    guarded("SkinnableComponent.getCurrentSkinState", [&] { state = getCurrentSkinState(); });
    _skin->setCurrentState(state);
}

// With no named skin and no override of this, the component stays without a skin and measure()
// falls back to UIComponent.
Skin* SkinnableComponent::createDefaultSkin() { return nullptr; }

void SkinnableComponent::createChildren() { ensureSkin(); }

QSize SkinnableComponent::measure() const {
    ensureSkin();
    return _skin ? _skin->sizeHint() : UIComponent::measure();
}

void SkinnableComponent::updateDisplayList(int width, int height) {
    ensureSkin();
    if (_skin) _skin->setGeometry(0, 0, width, height);
}

void SkinnableComponent::styleChanged(const QString& name) {
    // An empty name is treated as a change that may concern any style, so the skin class is
    // compared then too.
    if ((name.isEmpty() || name == u"skinClass") && _skin && wantedSkinClass() != _skinClass) {
        Skin* old = _skin;
        guarded("SkinnableComponent.skinDetached", [&] { skinDetached(old); });
        // Cleared before ensureSkin(), which returns at once while a skin is set.
        _skin = nullptr;
        delete old;
        ensureSkin();
    }
    // The skin reads the host's styles: it hears every change of them, not only the inherited
    // ones that reach it as the host's child.
    if (_skin && !name.isEmpty() && !StyleManager::isInheriting(name)) _skin->styleChanged(name);
    UIComponent::styleChanged(name);
}

void SkinnableComponent::changeEvent(QEvent* event) {
    UIComponent::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) invalidateSkinState();
}

} // namespace platform
