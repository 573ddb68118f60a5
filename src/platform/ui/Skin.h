#pragma once

#include "platform/ui/UIComponent.h"

#include <QPointer>

namespace platform {

class SkinnableComponent;

// The look of a SkinnableComponent: a child widget that fills its host, owns the host's parts
// (labels, icons, groups) and draws them for the host's current state. A host tells its skin
// the state ("up", "down", "disabled", ...); the skin lays out and paints in updateDisplayList
// and paintEvent, reading the host's styles at that time.
//
// Skins are assigned by the style "skinClass" (a name registered with
// StyleManager::registerSkinClass), else the host makes its default skin.
class Skin : public UIComponent {
    Q_OBJECT
public:
    explicit Skin(QWidget* parent = nullptr);

    SkinnableComponent* hostComponent() const { return _host; }
    QString currentState() const { return _state; }
    void setCurrentState(const QString& state);

    // Chrome colouring: with it on, fill colours pass through chromeTinted(), which shifts each
    // channel by the host's chromeColor minus the neutral 0xCC, so one style recolours the skin.
    bool chromeColorEnabled() const { return _chromeColorEnabled; }
    void setChromeColorEnabled(bool enabled);
    QColor chromeTinted(const QColor& color) const;

protected:
    friend class SkinnableComponent;
    virtual void attached() {}  // the host is set; parts may read it from here on
    virtual void stateChanged(const QString& oldState, const QString& newState);

private:
    QPointer<SkinnableComponent> _host;
    QString _state;
    bool _chromeColorEnabled = true;
};

// A component whose look is a Skin. The skin is made on first need (so a subclass's constructor
// can set the style name first) and made again when the skinClass style changes.
class SkinnableComponent : public UIComponent {
    Q_OBJECT
public:
    explicit SkinnableComponent(QWidget* parent = nullptr);
    ~SkinnableComponent() override;

    Skin* skin() const;
    void setSkin(Skin* skin);  // takes ownership; the previous skin is deleted
    // The state the skin should show; the default is "normal" or "disabled".
    virtual QString getCurrentSkinState() const;
    void invalidateSkinState();

protected:
    virtual Skin* createDefaultSkin();
    virtual void skinAttached(Skin*) {}  // the host may take its parts from the new skin
    virtual void skinDetached(Skin*) {}  // called before the old skin is deleted
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void styleChanged(const QString& name) override;
    void changeEvent(QEvent* event) override;
    void createChildren() override;

private:
    void ensureSkin() const;
    QString wantedSkinClass() const;

    mutable Skin* _skin = nullptr;
    mutable QString _skinClass;
    mutable bool _making = false;
};

} // namespace platform
