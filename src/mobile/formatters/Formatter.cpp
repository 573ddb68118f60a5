/*
 * Base formatting step that ignores its value and returns empty text.
 */
#include "formatters/Formatter.h"

QString Formatter::format(const QVariant&) {
    return QString(QLatin1String(""));
}
