#pragma once

#include "platform/ui/UIComponent.h"

#include <functional>

// The call banner at the top of every screen while a softphone call exists. It shows and hides
// itself: it takes part in the layout only while the softphone is enabled and its call handler
// has a call. Until the calling screens arrive it draws nothing, and the softphone it asks is the
// one plugged in through setCallSource.
class CallBanner : public platform::UIComponent {
    Q_OBJECT
public:
    // What the banner reads of the softphone.
    struct CallSource {
        std::function<bool()> callHandlerExists;  // Softphone.SIPHandler is not null
        std::function<bool()> hasCall;            // SIPCallHandler.HasCall
    };
    static void setCallSource(CallSource source);
    static const CallSource& callSource();
    // The softphone is enabled, its call handler exists and has a call.
    static bool callShown();

    explicit CallBanner(QWidget* parent = nullptr);

    // Checks again whether a call is shown (on creation and each "callStateChanged").
    void refresh();

protected:
    QSize measure() const override;
};
