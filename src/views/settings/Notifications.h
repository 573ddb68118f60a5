#pragma once

#include "views/BaseView.h"

// Which kinds of push notification the server sends to this phone.
class Notifications : public BaseView {
    Q_OBJECT
public:
    Notifications();
};
