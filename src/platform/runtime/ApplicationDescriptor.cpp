/*
 * Turns the build's version macro, which must be a string literal, into Qt's application version;
 * apply has to run before code that reads it.
 */
#include "platform/runtime/ApplicationDescriptor.h"

#include <QCoreApplication>

#ifndef DORVIA_APPLICATION_VERSION
#error "the build names the application's version (DORVIA_APPLICATION_VERSION)"
#endif

namespace platform {

QString ApplicationDescriptor::versionNumber() { return QStringLiteral(DORVIA_APPLICATION_VERSION); }

void ApplicationDescriptor::apply() { QCoreApplication::setApplicationVersion(versionNumber()); }

} // namespace platform
