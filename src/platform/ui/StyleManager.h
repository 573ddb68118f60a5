#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace platform {

class Skin;

// The application's one style sheet: declarations by component type and style name, read by
// components and skins when they lay themselves out.
//
// Selectors: "global", "Type", ".styleName", "Type.styleName" (a namespace prefix such as
// "s|Button" is ignored). Type is a class name without its namespace, matched along the
// component's class chain, so a declaration for Button also styles every subclass of Button.
// Precedence, lowest first: the toolkit's defaults, global, type declarations from the base class
// to the most derived, ".name", "Type.name", then the component's inline styles (setStyle).
// Inheriting styles (colours and text styles, see isInheriting) that a component does not
// declare come from its nearest UIComponent ancestor; global supplies them at the root.
//
// Values: numbers ("24", "0.5"), colours ("#RRGGBB", "#AARRGGBB", "0xRRGGBB"), strings
// ("text" or a bare word), true/false, and ClassReference("pkg.Name") (kept as "Name", for
// skinClass). Comments are /* ... */.
class StyleManager : public QObject {
    Q_OBJECT
public:
    static StyleManager& instance();

    // Replaces the application's sheet (the toolkit's defaults stay underneath). Returns false
    // and keeps the previous sheet when the text does not parse; the fault is logged.
    bool loadStyleSheet(const QString& css);
    bool loadStyleSheetFile(const QString& path);
    // Drops the application's sheet and every programmatic declaration.
    void clear();

    // Sets one value in the application's layer, as the sheet would.
    void setStyle(const QString& selector, const QString& property, const QVariant& value);
    QVariantHash declaration(const QString& selector) const;

    // The declared values for a component with these class names (most derived first) and style
    // names, global and inheritance from parents excluded.
    QVariantHash resolve(const QStringList& typeChain, const QStringList& styleNames) const;
    QVariant globalStyle(const QString& property) const;
    static bool isInheriting(const QString& property);

    // Bumped on every change; components compare it with the value they cached.
    quint64 generation() const { return _generation; }

    // Skins named by the style "skinClass".
    using SkinFactory = std::function<Skin*()>;
    void registerSkinClass(const QString& name, SkinFactory factory);
    Skin* createSkin(const QString& name) const;  // null for an unknown name
    bool hasSkinClass(const QString& name) const { return _skins.contains(name); }

    // Parses one value as the sheet would; exposed for tests and programmatic declarations.
    static QVariant parseValue(const QString& text);

Q_SIGNALS:
    void stylesChanged();

private:
    StyleManager();
    using Sheet = QHash<QString, QVariantHash>;  // normalised selector -> values
    static bool parse(const QString& css, Sheet& out, QString& error);
    static QString normaliseSelector(const QString& selector);
    void changed();

    Sheet _defaults;
    Sheet _app;
    QHash<QString, SkinFactory> _skins;
    quint64 _generation = 1;
    mutable QHash<QString, QVariantHash> _cache;
    mutable quint64 _cacheGeneration = 0;
};

} // namespace platform
