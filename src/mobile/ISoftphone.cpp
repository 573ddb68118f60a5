/*
 * Stores the process-wide softphone pointer without owning or deleting it.
 */
#include "ISoftphone.h"

namespace {
ISoftphone* installed = nullptr;
}

ISoftphone* ISoftphone::Instance() { return installed; }

void ISoftphone::setInstance(ISoftphone* softphone) { installed = softphone; }
