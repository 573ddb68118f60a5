#pragma once

#include "dto/RecordProperty.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One detail setting of a presence profile, and the class of a setting whose kind the client
// does not know. Its "__type" names the server's data contract: the kind name, ":#" and the
// server's namespace.
//
// Members of an entry that the class does not declare are kept and written back with it, so
// that saving a profile from the phone never wipes what the server holds for a kind (or a
// member) this version does not know.
class BasePresenceSetting : public QObject {
    Q_OBJECT

public:
    static constexpr char NAMESPACE[] = "Veltro.Tolvane.WCF.Types.Client.PresenceProfiles";
    static constexpr char DND_KIND[] = "dndpresencedetailstate";
    static constexpr char UCD_KIND[] = "ucdpresencedetailstate";
    static constexpr char CHAT_KIND[] = "chatpresencedetailstate";
    static constexpr char FORWARD_KIND[] = "forwardpresencedetailstate";
    static constexpr char VUX_KIND[] = "vuxpresencedetailstate";

    Q_INVOKABLE explicit BasePresenceSetting(QObject* parent = nullptr);

    Q_PROPERTY(QString __type READ typeHint WRITE setTypeHint NOTIFY typeHintChanged)
    QString typeHint() const { return _typeHint; }
    void setTypeHint(const QString& typeHint);

    RECORD_PROPERTY(bool, Enabled)

    // The members the class does not declare, by name. Stored with the setting; on the wire they
    // sit beside the declared members.
    Q_PROPERTY(QVariantMap __otherMembers READ otherMembers WRITE setOtherMembers)
    QVariantMap otherMembers() const { return _otherMembers; }
    void setOtherMembers(const QVariantMap& members) { _otherMembers = members; }

    // The setting as the server reads it: "__type", the declared members and the kept ones.
    Q_INVOKABLE QJsonValue toJSON() const { return jsonMembers(); }

    // The part of a "__type" before the first ":#"; null when there is none.
    static QString kindName(const QString& typeHint);
    // The "__type" the client writes on a setting of that kind that it makes.
    static QString typeHintFor(const QString& kindName);

    // A new setting (parented to parent) of the class that the entry's kind names, filled from the
    // entry's members by name; a BasePresenceSetting for an unknown kind or no "__type".
    static BasePresenceSetting* fromEntry(const QVariantMap& entry, QObject* parent);
    // A new setting of a known kind with its defaults and the client's "__type"; null for an
    // unknown kind.
    static BasePresenceSetting* create(const QString& kindName, QObject* parent);

signals:
    void typeHintChanged();

protected:
    virtual QJsonObject jsonMembers() const;

private:
    void fill(const QVariantMap& entry);

    QString _typeHint;
    QVariantMap _otherMembers;
};
