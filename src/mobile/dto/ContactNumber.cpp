/*
 * Keeps a number's cached label in step with its label and destination type, and builds its
 * display and log texts. Both setters refresh the cache before they signal, so a listener reads
 * the new text, and they signal even when the value is unchanged.
 */
#include "dto/ContactNumber.h"

#include "platform/json/RecordType.h"
#include "platform/ui/ResourceManager.h"

ContactNumber::ContactNumber(QObject* parent) : QObject(parent) {}

// Collects the undeclared keys in a fresh map, so that nothing from an earlier entry lingers.
void ContactNumber::keepOtherMembers(const QJsonObject& entry) {
    const platform::json::RecordType& type = platform::json::RecordType::of<ContactNumber>();
    QVariantMap others;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (!type.member(it.key())) others.insert(it.key(), it.value().toVariant());
    _otherMembers = others;
}

void ContactNumber::set_localisedLabel(const QString& label) {
    if (RecordProperty::same(_labelCache, label)) return;
    _labelCache = label;
    emit _localisedLabelChanged();
}

void ContactNumber::setLabel(const QString& label) {
    _label = label;
    updateLocalisedLabel();
    emit labelChanged();
}

void ContactNumber::setDestinationType(int destinationType) {
    _destinationType = destinationType;
    updateLocalisedLabel();
    emit destinationTypeChanged();
}

// An explicit label wins; without one, destination type 2 is looked up under the key "2".
void ContactNumber::updateLocalisedLabel() {
    if (!_label.isEmpty())
        set_localisedLabel(_label);
    else
        set_localisedLabel(platform::ResourceManager::Instance().getString(QStringLiteral("destinationTypes"),
                                                                        QString::number(_destinationType)));
}

QString ContactNumber::LocalisedLabel() {
    // The constructor does not fill the cache, so a number whose setters never ran gets its label
    // here; this read can therefore emit _localisedLabelChanged.
    if (_localisedLabel().isEmpty()) updateLocalisedLabel();
    return _localisedLabel();
}

QString ContactNumber::FullName() {
    const QString label = LocalisedLabel();
    if (DisplayNumber().isEmpty()) return label;
    return label + QStringLiteral(" - ") + DisplayNumber();
}

QString ContactNumber::loggable(const QString& number) {
    if (number.isNull()) return number;
    // The first separator ends the scan and is kept: "123,456" becomes "123,***". Lower-casing
    // makes "P" and "W" count too.
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i).toLower();
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('p') || c == QLatin1Char('w'))
            return number.left(i + 1) + QStringLiteral("***");
    }
    return number;
}
