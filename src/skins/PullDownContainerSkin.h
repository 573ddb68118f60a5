#pragma once

#include "platform/ui/DeclarativeSkin.h"

namespace platform {
class BusyIndicator;
class Group;
class Label;
class Scroller;
} // namespace platform

// The pull-down container's skin: a scroller over the whole skin whose scrolled content holds
// the host's children, and the pull hint and the spinner laid over the scroller's top edge,
// outside the scrolled content, where the host places them while the content is pulled down.
// States "disabled" and "normal" look alike.
class PullDownContainerSkin : public platform::DeclarativeSkin {
    Q_OBJECT
public:
    explicit PullDownContainerSkin(QWidget* parent = nullptr);

    platform::Scroller* scrollContainer() const { return _scroller; }
    platform::Label* lblMessage() const { return _lblMessage; }
    platform::BusyIndicator* busyIndicator() const { return _busyIndicator; }
    // The scrolled content, where the host's content group goes.
    platform::Group* contentHolder() const { return _group; }
    // The skin's own grouping of the parts above.
    platform::UIComponent* container() const { return _container; }

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;

private:
    platform::UIComponent* _container;
    platform::Scroller* _scroller;
    platform::Group* _group;
    platform::Label* _lblMessage;
    platform::BusyIndicator* _busyIndicator;
};
