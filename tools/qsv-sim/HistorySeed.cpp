/*
 * Makes up a call history by arithmetic on the call's index, so equal arguments give equal calls.
 * Each call gets a time, another party and an outcome from separate cycles over the index; the
 * party is either one of the given colleagues or a fixed outside caller. The list runs from oldest
 * to newest, with RecID rising in the same order.
 */
#include "HistorySeed.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace qsvsim {

namespace {

struct Outside {
    const char* name;
    const char* number;
    const char* display;
};

// Besides two full entries there is a caller with a number but no name and one with neither, so
// both cases turn up in a long enough history.
const Outside kOutside[] = {
    {"Northwind Supplies", "01632960555", "01632 960555"},
    {"", "07700900123", "07700 900123"},
    {"Harbour Dental", "02079460321", "020 7946 0321"},
    {"", "", ""},
};

} // namespace

QList<QJsonObject> HistorySeed::generate(int count, const QList<QJsonObject>& colleagues, qint64 fromMs, double firstRecId) {
    QList<QJsonObject> calls;
    calls.reserve(count);
    const int parties = int(colleagues.size()) + int(std::size(kOutside));
    for (int i = 0; i < count; ++i) {
        // i = 0 is the oldest; the newest call is just before fromMs.
        const int back = count - 1 - i;
        // Calls lie about 7 minutes apart, with 0 to 124 extra seconds to make the gaps uneven.
        // The extra must stay below 7 minutes or neighbouring calls could swap places in time
        // while their RecIDs still rise.
        const qint64 at = fromMs - qint64(back + 1) * 7 * 60000 - (back % 5) * 31000;
        // Positions below colleagues.size() are colleagues, the rest index kOutside. With 6
        // colleagues there are 10 parties, so i = 1 gives party 7, which is kOutside[1].
        const int party = (i * 7) % std::max(1, parties);
        const int kind = i % 6;  // 0, 3: missed; 1, 4: incoming; 2: outgoing; 5: outgoing unanswered
        const bool outgoing = kind == 2 || kind == 5;
        // Unanswered calls have zero talk time; the others last 20 to 619 seconds.
        const int talk = (kind == 0 || kind == 3 || kind == 5) ? 0 : 20 + (i * 13) % 600;
        QJsonObject call{{"RecID", firstRecId + i},
                         {"TalkSeconds", talk},
                         {"RingSeconds", 3 + i % 20},
                         {"IsOutgoing", outgoing},
                         {"HuntGroup", ""},
                         {"AccountCode", ""},
                         {"DDI", ""},
                         {"CLI", ""}};
        if (party < colleagues.size()) {
            const QJsonObject& c = colleagues.at(party);
            QString number;
            // Takes the first non-empty number; a colleague without one still gets a call, with an
            // empty number.
            for (const QJsonValue& n : c.value(QStringLiteral("Numbers")).toArray()) {
                number = n.toObject().value(QStringLiteral("Number")).toString();
                if (!number.isEmpty()) break;
            }
            call.insert(QStringLiteral("Name"), c.value(QStringLiteral("Name")));
            call.insert(QStringLiteral("Number"), number);
            call.insert(QStringLiteral("DisplayNumber"), number);
            call.insert(QStringLiteral("UserID"), c.value(QStringLiteral("ID")));
            call.insert(QStringLiteral("IsInternal"), true);
        } else {
            const Outside& o = kOutside[party - colleagues.size()];
            call.insert(QStringLiteral("Name"), QString::fromUtf8(o.name));
            call.insert(QStringLiteral("Number"), QString::fromLatin1(o.number));
            call.insert(QStringLiteral("DisplayNumber"), QString::fromLatin1(o.display));
            call.insert(QStringLiteral("UserID"), QJsonValue::Null);
            call.insert(QStringLiteral("IsInternal"), false);
        }
        // A double holds whole numbers exactly up to 2^53, so a present-day time in milliseconds
        // loses nothing.
        call.insert(QStringLiteral("_ms"), double(at));
        calls.append(call);
    }
    return calls;
}

} // namespace qsvsim
