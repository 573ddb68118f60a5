/*
 * Only passes the parent on; the destination starts as null text.
 */
#include "dto/presence/ForwardPresenceSetting.h"

ForwardPresenceSetting::ForwardPresenceSetting(QObject* parent) : BasePresenceSetting(parent) {}
