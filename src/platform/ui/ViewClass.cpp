/*
 * Answers class questions from Qt meta objects alone, so two classes can be compared when neither
 * has a live screen.
 */
#include "platform/ui/ViewClass.h"

#include "platform/ui/View.h"

namespace platform {

QString ViewClass::name() const {
    if (!_meta) return QString();
    const QString n = QString::fromLatin1(_meta->className());
    // For "platform::View" the last "::" is at 8, so mid(10) gives "View".
    const qsizetype colons = n.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? n.mid(colons + 2) : n;
}

bool ViewClass::matches(const View* view) const { return view && _meta && _meta->cast(view) != nullptr; }

bool ViewClass::includes(const ViewClass& other) const {
    return _meta && other._meta && other._meta->inherits(_meta);
}

} // namespace platform
