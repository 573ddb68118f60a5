#pragma once

#include "platform/ui/SkinnableContainer.h"

#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Scroller.h"

#include <QPointer>

namespace platform {
class BusyIndicator;
class Label;
class Scroller;
class Viewport;
} // namespace platform

// A scrolling container with pull-to-refresh, for a page that is not a list (the homepage).
// Pulled down past 100 and let go, it holds the content 72 down with a spinner above it and
// raises "pullDown"; the owner reloads and calls Reset() whatever the outcome. There is no time
// limit: a refresh lasts until Reset(). Without a "pullDown" listener when its creation
// completes, it is a plain scroller.
class PullDownContainer : public platform::SkinnableContainer {
    Q_OBJECT
public:
    static inline const QString PULL_DOWN = QStringLiteral("pullDown");
    static constexpr int Y_THRESHOLD = -100;
    static constexpr int HOLD_POSITION = -72;
    static constexpr int SCROLL_DURATION_MS = 250;

    explicit PullDownContainer(QWidget* parent = nullptr);

    void Reset();
    bool isUpdating() const { return _isUpdating; }

    platform::Scroller* scrollContainer() const { return _scroller; }
    platform::Label* lblMessage() const { return _lblMessage; }
    platform::BusyIndicator* busyIndicator() const { return _busyIndicator; }

protected:
    platform::Skin* createDefaultSkin() override;
    void skinAttached(platform::Skin* skin) override;
    void skinDetached(platform::Skin* skin) override;

private:
    void onCreationComplete();
    void onScroll(double position);
    void onTouchRelease();
    void animateTo(double designPosition);
    platform::Viewport* viewport() const;

    QPointer<platform::Scroller> _scroller;
    QPointer<platform::Label> _lblMessage;
    QPointer<platform::BusyIndicator> _busyIndicator;
    bool _isUpdating = false;
};
