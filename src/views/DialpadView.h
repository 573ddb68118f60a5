#pragma once

#include "views/BaseView.h"

// The dial pad, pushed on the call tab; its data is the number to dial (none, or a text).
class DialpadView : public BaseView {
    Q_OBJECT
public:
    DialpadView();

};
