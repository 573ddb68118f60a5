#pragma once

#include "views/BaseView.h"

// The softphone call screen, the first screen of the call tab. While it is on the stage the application knows that a call screen is up; it keeps the Back key to itself.
class SoftphoneCallView : public BaseView {
    Q_OBJECT
public:
    SoftphoneCallView();

    bool backKeyHandledByView() override { return true; }
};
