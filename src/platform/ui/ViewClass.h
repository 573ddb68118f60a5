#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>

namespace platform {

class View;

// A screen class as navigators take it: what to make (a factory) and what it is (its meta
// object), so that "is the screen on top of this class" can be asked of a stack entry whose
// screen has been discarded. ViewClass::of<MyView>() is the usual way to name one; MyView needs
// Q_OBJECT (its meta object is its identity) and a constructor without arguments.
class ViewClass {
public:
    using Factory = std::function<View*()>;

    ViewClass() = default;
    ViewClass(const QMetaObject* metaObject, Factory factory)
        : _meta(metaObject), _factory(std::move(factory)) {}

    template <class T>
    static ViewClass of() {
        return ViewClass(&T::staticMetaObject, [] { return static_cast<View*>(new T); });
    }

    bool isNull() const { return _meta == nullptr || !_factory; }
    const QMetaObject* metaObject() const { return _meta; }
    QString name() const;  // the class name without namespace
    View* create() const { return _factory ? _factory() : nullptr; }

    // True when view is an instance of this class or of a subclass of it.
    bool matches(const View* view) const;
    // True when screens of other are of this class (the same class or a subclass of it).
    bool includes(const ViewClass& other) const;

    bool operator==(const ViewClass& other) const { return _meta == other._meta; }

private:
    const QMetaObject* _meta = nullptr;
    Factory _factory;
};

} // namespace platform
