/*
 * Takes the name by value and moves it into place.
 */
#include "util/ReturnView.h"

#include <utility>

ReturnView::ReturnView(QString viewName) : view(std::move(viewName)) {}
