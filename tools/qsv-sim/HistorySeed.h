#pragma once

#include <QJsonObject>
#include <QList>

namespace qsvsim {

// A long call history for the simulated company: count calls going back from fromMs, a few
// minutes apart, with the colleagues and a handful of outside parties, in all three directions
// (some missed, some unanswered outgoing), the newest with the highest record id. Made the same
// way every time, so a test can tell what page n holds.
class HistorySeed {
public:
    static QList<QJsonObject> generate(int count, const QList<QJsonObject>& colleagues, qint64 fromMs, double firstRecId);
};

} // namespace qsvsim
