/*
 * Only passes the parent on; members start at zero or false.
 */
#include "dto/presence/DndPresenceSetting.h"

DndPresenceSetting::DndPresenceSetting(QObject* parent) : BasePresenceSetting(parent) {}
