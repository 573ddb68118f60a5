#pragma once

#include "views/BaseView.h"

// Creates, changes and deletes one contact record of a directory.
class EditContactView : public BaseView {
    Q_OBJECT
public:
    EditContactView();
};
