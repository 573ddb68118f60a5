#pragma once

#include "formatters/Formatter.h"

#include <QString>
#include <QVariant>

// The short relative date of the history and chat rows: "Today", "Yesterday", a weekday name
// within the week, else a short date; followed by the time of day.
class CallDateFormatter : public Formatter {
public:
    QString format(const QVariant& value) override;

    bool includeTime = true;
    // The "resources" key of the date pattern (QDate::toString notation) for a week or more back.
    QString fallbackFormatID = QStringLiteral("SHORT_DATE_FORMAT");
};
