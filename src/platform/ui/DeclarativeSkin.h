#pragma once

#include "platform/ui/Skin.h"

#include <QHash>
#include <QList>
#include <QPointer>

namespace platform {

// A skin written as a declaration: named parts (child widgets) and named states whose overrides
// set properties and styles of those parts. Entering a state first puts back every value that an
// override had changed, then applies the new state's overrides, so a state only lists what
// differs from the declaration.
//
// An override's key is "alpha" (the part's opacity), "visible" (shown and laid out, or neither),
// "style:<name>" (an inline style of the part) or the name of a Qt property of the part.
// The part named "" is the skin itself.
class DeclarativeSkin : public Skin {
    Q_OBJECT
public:
    explicit DeclarativeSkin(QWidget* parent = nullptr);

    QStringList states() const { return _states; }
    // The states the skin knows; the first is its initial state.
    void setStates(const QStringList& states);
    bool hasState(const QString& state) const { return _states.contains(state); }

    void declarePart(const QString& name, QWidget* part);
    QWidget* part(const QString& name) const;
    void setOverride(const QString& state, const QString& partName, const QString& key, const QVariant& value);

    // The declared value of key on a part, whatever the state.
    static QVariant readKey(QWidget* part, const QString& key);
    static void writeKey(QWidget* part, const QString& key, const QVariant& value);

protected:
    void stateChanged(const QString& oldState, const QString& newState) override;

private:
    struct Override {
        QString part;
        QString key;
        QVariant value;
    };
    QStringList _states;
    QHash<QString, QPointer<QWidget>> _parts;
    QHash<QString, QList<Override>> _overrides;  // by state
    QHash<QString, QVariant> _declared;          // "part\nkey" -> value before any override
};

} // namespace platform
