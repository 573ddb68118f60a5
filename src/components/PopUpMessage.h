#pragma once

#include "platform/ui/Scroller.h"
#include "platform/ui/Viewport.h"

namespace platform {
class Label;
}

// The message of a popup: a wrapping text that is as high as it needs at the popup's width, and
// that scrolls inside whatever height the popup can give it, so that a long message never pushes
// the popup's controls out of the box.
class PopUpMessage : public platform::Scroller {
    Q_OBJECT
public:
    // Shows label (taken over) as the message.
    explicit PopUpMessage(platform::Label* label, QWidget* parent = nullptr);

    platform::Label* label() const { return _label; }
    // The text's full height; the part may be given less and then scrolls.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // How far the text can scroll in the height given (0 when it all shows).
    int maxScrollPosition() const;
    double scrollPosition() const;

protected:
    void updateDisplayList(int width, int height) override;

private:
    platform::Label* _label;
    QWidget* _fade = nullptr;
};
