/*
 * Only passes the parent on; availability starts as false.
 */
#include "dto/presence/StatusPresenceSetting.h"

StatusPresenceSetting::StatusPresenceSetting(QObject* parent) : BasePresenceSetting(parent) {}
