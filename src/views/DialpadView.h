#pragma once

#include "platform/ui/View.h"

// The dial pad, pushed on the call tab; its data is the number to dial (none, or a text).
class DialpadView : public platform::View {
    Q_OBJECT
public:
    DialpadView();

};
