#pragma once

#include "views/BaseView.h"

// The user's presence profiles: the current one marked, one applied on a pick.
class ChooseProfile : public BaseView {
    Q_OBJECT
public:
    ChooseProfile();
};
