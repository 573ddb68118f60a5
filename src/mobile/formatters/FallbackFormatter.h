#pragma once

#include "formatters/Formatter.h"

#include <QString>
#include <QVariant>

// Shows a fixed text where a field has none (the history row of a caller without a name).
class FallbackFormatter : public Formatter {
public:
    QString format(const QVariant& value) override;

    QString FallbackString = QStringLiteral("fallback");
};
