/*
 * Builds contact entries purely from their index, with no randomness, so a shorter directory is
 * the beginning of a longer one with the same id. The loop picks a name from two fixed lists, adds
 * one to three numbers by divisibility of the index, and wraps both in a contact record. A count
 * of zero or less gives an empty array.
 */
#include "GeneratedDirectory.h"

#include <QJsonObject>
#include <QStringList>

namespace qsvsim {

namespace {
// The order and the length of this list and of familyNames() both feed the name arithmetic below,
// so adding or moving a name changes the generated entries.
const QStringList& givenNames() {
    static const QStringList names{
        QStringLiteral("Aisha"),   QStringLiteral("Bjørn"),  QStringLiteral("Chloé"),   QStringLiteral("Dmitri"),
        QStringLiteral("Émile"),   QStringLiteral("Fatima"), QStringLiteral("Grace"),   QStringLiteral("Hiroshi"),
        QStringLiteral("Ines"),    QStringLiteral("José"),   QStringLiteral("Kwame"),   QStringLiteral("Léa"),
        QStringLiteral("Mateo"),   QStringLiteral("Nadia"),  QStringLiteral("Oskar"),   QStringLiteral("Priya"),
        QStringLiteral("Quentin"), QStringLiteral("Rosa"),   QStringLiteral("Søren"),   QStringLiteral("Tomás"),
        QStringLiteral("Ursula"),  QStringLiteral("Valentina"), QStringLiteral("Wei"),  QStringLiteral("Yusuf"),
        QStringLiteral("Zoë"),     QStringLiteral("Дарья"),  QStringLiteral("Ηλίας"),   QStringLiteral("سارة"),
        QStringLiteral("דניאל"),   QStringLiteral("美咲"),    QStringLiteral("민준"),     QStringLiteral("अर्जुन")};
    return names;
}
const QStringList& familyNames() {
    static const QStringList names{
        QStringLiteral("Abbott"),  QStringLiteral("Barros"),  QStringLiteral("Castellanos"), QStringLiteral("Dubois"),
        QStringLiteral("Eriksen"), QStringLiteral("Fischer"), QStringLiteral("García"),      QStringLiteral("Horvat"),
        QStringLiteral("Ivanova"), QStringLiteral("Jensen"),  QStringLiteral("Kowalski"),    QStringLiteral("Lindqvist"),
        QStringLiteral("Moreau"),  QStringLiteral("Nakamura"), QStringLiteral("O'Brien"),    QStringLiteral("Papadopoulos"),
        QStringLiteral("Quinn"),   QStringLiteral("Rossi"),   QStringLiteral("Schmidt"),     QStringLiteral("Tanaka"),
        QStringLiteral("Usman"),   QStringLiteral("Vasquez"), QStringLiteral("Walsh"),       QStringLiteral("Yilmaz"),
        QStringLiteral("Zhang"),   QStringLiteral("Смирнова"), QStringLiteral("Παππάς"),     QStringLiteral("الحسن"),
        QStringLiteral("כהן"),     QStringLiteral("佐藤"),     QStringLiteral("김"),           QStringLiteral("शर्मा")};
    return names;
}

// One element of an entry's "Numbers". The display form is the same text as the number, and Label
// is an explicit JSON null, so the key is present.
QJsonObject number(const QString& n, int destinationType) {
    return QJsonObject{{"Number", n},           {"DisplayNumber", n},     {"DestinationType", destinationType},
                       {"UserDeviceType", 32},  {"PhysicalDeviceType", -1}, {"Label", QJsonValue::Null},
                       {"AutoAttendant", ""},   {"WaitCount", 0}};
}
} // namespace

QJsonArray generatedDirectoryEntries(const QString& directoryId, int count) {
    QJsonArray out;
    const QStringList& given = givenNames();
    const QStringList& family = familyNames();
    for (int i = 0; i < count; ++i) {
        QString name;
        // "Longname " is 9 characters, and 991 more make 1,000. At i % 100 == 99 neither branch
        // runs and the name stays empty, first for gen-100.
        if (i == 7) name = QStringLiteral("Longname ") + QString(991, QLatin1Char('x'));
        else if (i % 100 != 99)
            name = given.at(i % given.size()) + QLatin1Char(' ') + family.at((i / given.size()) % family.size()) +
                   QStringLiteral(" %1").arg(i / (given.size() * family.size()) + 1);
        // Padding to four digits keeps the length constant: i = 42 gives 01632960042. The numbers
        // repeat after 10,000 entries.
        QJsonArray numbers{number(QStringLiteral("0163296%1").arg(i % 10000, 4, 10, QLatin1Char('0')), -1003)};
        // The offsets here and below keep six digits at the end. i = 15 is divisible by both 3 and
        // 5 and gets all three numbers, ending in 07700900015 and +441632960015.
        if (i % 3 == 0) numbers.append(number(QStringLiteral("07700%1").arg(900000 + i % 100000), -1002));
        if (i % 5 == 0) numbers.append(number(QStringLiteral("+441632%1").arg(960000 + i % 1000), -1001));
        // IDs start at gen-1 and do not contain directoryId, so entries at the same position in
        // two directories share an ID and differ in DirectoryID.
        out.append(QJsonObject{{"ID", QStringLiteral("gen-%1").arg(i + 1)},
                               {"Name", name},
                               {"Type", 8},
                               {"PresenceName", ""},
                               {"PresenceDetail", ""},
                               {"Status", 4},
                               {"Email", ""},
                               {"Numbers", numbers},
                               {"HasProfileImage", false},
                               {"IsEditable", false},
                               {"DirectoryID", directoryId}});
    }
    return out;
}

} // namespace qsvsim
