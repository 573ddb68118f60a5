/*
 * Moves both texts into the new option, sparing a second copy.
 */
#include "util/ListItem.h"

#include <utility>

ListItem::ListItem(QString text, QString value) : Text(std::move(text)), Value(std::move(value)) {}
