#include "logging/LogHelper.h"

#include <QDebug>

QString LogHelper::argText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("null");
    return v.toString();
}

QString LogHelper::substitute(const QString& format, const QStringList& args) {
    QString out;
    out.reserve(format.size() + 32);
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('{')) {
            qsizetype j = i + 1;
            while (j < n && format.at(j).isDigit()) ++j;
            if (j > i + 1 && j < n && format.at(j) == QLatin1Char('}')) {
                bool ok = false;
                const int index = format.mid(i + 1, j - i - 1).toInt(&ok);
                if (ok && index < args.size()) {
                    out += args.at(index);
                    i = j;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

void LogHelper::log(Level level, const QString& format, const QStringList& args) noexcept {
    try {
        const QString entry = substitute(format, args);
        qDebug().noquote() << static_cast<int>(level) << entry;
    } catch (...) {
    }
}

void LogHelper::UpdateLogLevel() noexcept {}
