#pragma once

#include "dto/RecordProperty.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One dialable number of a contact or of the user, with its display form, label, destination
// type and device type. Its label follows its explicit Label, else the "destinationTypes" text of
// its DestinationType.
class ContactNumber : public QObject {
    Q_OBJECT
    // The label cache and the texts made from it are worked out here, never taken from or sent to
    // the server, and never stored: a stored label would outlive a change of language.
    Q_CLASSINFO("Transient", "_localisedLabel,LocalisedLabel,FullName")

public:
    Q_INVOKABLE explicit ContactNumber(QObject* parent = nullptr);

    RECORD_PROPERTY(QString, Number)
    RECORD_PROPERTY(QString, DisplayNumber)
    RECORD_PROPERTY(int, UserDeviceType)
    RECORD_PROPERTY(QString, AutoAttendant)
    RECORD_PROPERTY(int, WaitCount)
    RECORD_PROPERTY(int, PhysicalDeviceType)
    // The members of the server's entry that the class does not declare, by name: written back
    // beside the declared ones, so that a save never drops what a newer server keeps in a number.
    Q_PROPERTY(QVariantMap __otherMembers READ otherMembers WRITE setOtherMembers)
    QVariantMap otherMembers() const { return _otherMembers; }
    void setOtherMembers(const QVariantMap& members) { _otherMembers = members; }
    // Keeps the members of entry (the server's JSON of this number) that the class does not declare.
    void keepOtherMembers(const QJsonObject& entry);
    // Public and observable like the other members, so that a row can bind to the cache itself.
    Q_PROPERTY(QString _localisedLabel READ _localisedLabel WRITE set_localisedLabel NOTIFY _localisedLabelChanged)
    QString _localisedLabel() const { return _labelCache; }
    void set_localisedLabel(const QString& label);

    Q_PROPERTY(QString Label READ Label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(int DestinationType READ DestinationType WRITE setDestinationType NOTIFY destinationTypeChanged)
    Q_PROPERTY(QString LocalisedLabel READ LocalisedLabel NOTIFY labelChanged)
    Q_PROPERTY(QString FullName READ FullName NOTIFY labelChanged)

    QString Label() const { return _label; }
    void setLabel(const QString& label);
    int DestinationType() const { return _destinationType; }
    void setDestinationType(int destinationType);

    // The cached label, worked out first when the cache is empty.
    QString LocalisedLabel();
    // The label alone, or the label, " - " and the display number.
    QString FullName();

    // The number as a log line may show it: whatever follows a pause or wait in a dial string
    // (conference PINs and access codes are dialled that way) is hidden.
    static QString loggable(const QString& number);

signals:
    void _localisedLabelChanged();
    void labelChanged();
    void destinationTypeChanged();

private:
    void updateLocalisedLabel();

    QString _label;
    int _destinationType = 0;
    QString _labelCache;
    QVariantMap _otherMembers;
};
