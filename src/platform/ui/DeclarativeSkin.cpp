/*
 * Switches child widgets between named states by saving and writing single values. The first time
 * an override is applied to a part's key, readKey() stores the value found there in _declared;
 * leaving a state writes the stored values back, and the next state's overrides go on top. A part
 * must be declared before an override of it is applied, since an unknown name is skipped.
 */
#include "platform/ui/DeclarativeSkin.h"

#include "platform/runtime/Timer.h"

namespace platform {

DeclarativeSkin::DeclarativeSkin(QWidget* parent) : Skin(parent) {}

void DeclarativeSkin::setStates(const QStringList& states) {
    _states = states;
    // Enters the first state only when none is current, so a later call leaves the present state
    // alone.
    if (currentState().isEmpty() && !states.isEmpty()) setCurrentState(states.first());
}

void DeclarativeSkin::declarePart(const QString& name, QWidget* part) {
    _parts.insert(name, part);
    if (part && !name.isEmpty()) part->setObjectName(name);
}

QWidget* DeclarativeSkin::part(const QString& name) const {
    if (name.isEmpty()) return const_cast<DeclarativeSkin*>(this);
    return _parts.value(name);
}

void DeclarativeSkin::setOverride(const QString& state, const QString& partName, const QString& key,
                                  const QVariant& value) {
    _overrides[state].append(Override{partName, key, value});
    if (state == currentState())
        if (QWidget* p = part(partName)) {
            const QString id = partName + u'\n' + key;
            // Saved once only: a later read could return a value that an override had already
            // written.
            if (!_declared.contains(id)) _declared.insert(id, readKey(p, key));
            writeKey(p, key, value);
        }
}

QVariant DeclarativeSkin::readKey(QWidget* part, const QString& key) {
    auto* c = qobject_cast<UIComponent*>(part);
    if (key == u"alpha") return c ? c->alpha() : 1.0;
    // isHidden() tells the part's own flag. isVisible() is also false while a parent is not shown,
    // and that would be saved as the declared value.
    if (key == u"visible") return !part->isHidden();
    if (key.startsWith(u"style:")) return c ? c->getStyle(key.mid(6)) : QVariant();
    return part->property(key.toUtf8().constData());
}

void DeclarativeSkin::writeKey(QWidget* part, const QString& key, const QVariant& value) {
    auto* c = qobject_cast<UIComponent*>(part);
    if (key == u"alpha") {
        if (c) c->setAlpha(value.toDouble());
    } else if (key == u"visible") {
        part->setVisible(value.toBool());
        if (c) c->setIncludeInLayout(value.toBool());
    } else if (key.startsWith(u"style:")) {
        if (c) c->setStyle(key.mid(6), value);
    } else {
        part->setProperty(key.toUtf8().constData(), value);
    }
    part->update();
}

void DeclarativeSkin::stateChanged(const QString& oldState, const QString& newState) {
    // Back to the declaration, then the new state's differences.
    for (const Override& o : _overrides.value(oldState))
        if (QWidget* p = part(o.part)) {
            const QString id = o.part + u'\n' + o.key;
            if (_declared.contains(id)) writeKey(p, o.key, _declared.value(id));
        }
    // Must follow the restore: a key that both states override would otherwise end at its declared
    // value.
    for (const Override& o : _overrides.value(newState))
        if (QWidget* p = part(o.part)) {
            const QString id = o.part + u'\n' + o.key;
            if (!_declared.contains(id)) _declared.insert(id, readKey(p, o.key));
            writeKey(p, o.key, o.value);
        }
    // The base class is called last, when the parts already hold the new state's values.
    Skin::stateChanged(oldState, newState);
}

} // namespace platform
