/*
 * Passes a non-empty string through; any other type or an empty string gives FallbackString.
 */
#include "formatters/FallbackFormatter.h"

QString FallbackFormatter::format(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QString>()) {
        const QString text = value.toString();
        if (!text.isEmpty()) return text;
    }
    return FallbackString;
}
