/*
 * Parses style sheets in a small CSS dialect into two layers, built-in defaults and the
 * application's sheet, and merges them into one property table per component. parse() fills a map
 * from normalised selector to typed values; resolve() lays the matching entries over each other,
 * later ones winning, and caches the result. Changes to the application's sheet or the skin
 * registry go through changed(), which outdates the cache and tells listeners. Skin factories are
 * kept by name and run on request.
 */
#include "platform/ui/StyleManager.h"

#include "platform/logging/Log.h"

#include <QFile>
#include <QRegularExpression>

namespace platform {

namespace {

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("platform.ui")); }

// What every component looks like before the application's sheet says otherwise. Sizes are design
// pixels at density 320.
const char* const kDefaults = R"css(
global {
    fontSize: 26;
    color: #000000;
    chromeColor: #CCCCCC;
    symbolColor: #000000;
    selectionColor: #B2B2B2;
    rollOverColor: #CEDBEF;
    downColor: #E0E0E0;
    contentBackgroundColor: #FFFFFF;
    contentBackgroundAlpha: 1;
    focusColor: #70B2EE;
}
Stage { backgroundColor: #FFFFFF; }
ActionBar { chromeColor: #484848; color: #FFFFFF; fontSize: 30; fontWeight: bold; backgroundAlpha: 1; }
Button { paddingTop: 12; paddingRight: 15; paddingBottom: 12; paddingLeft: 15; cornerRadius: 0; }
ButtonBar { chromeColor: #484848; color: #FFFFFF; backgroundAlpha: 1; }
ButtonBarButton { fontSize: 20; badgeColor: #D0021B; badgeTextColor: #FFFFFF; }
ItemRenderer { paddingLeft: 20; paddingRight: 20; paddingTop: 16; paddingBottom: 16; }
PopUp { modalTransparency: 0; modalTransparencyColor: #000000; }
SkinnableContainer { backgroundAlpha: 0; backgroundColor: #FFFFFF; cornerRadius: 0; }
)css";

const QSet<QString>& inheritingStyles() {
    static const QSet<QString> names = {
        QStringLiteral("color"), QStringLiteral("fontFamily"), QStringLiteral("fontSize"),
        QStringLiteral("fontStyle"), QStringLiteral("fontWeight"), QStringLiteral("textAlign"),
        QStringLiteral("textDecoration"), QStringLiteral("trackingLeft"), QStringLiteral("trackingRight"),
        QStringLiteral("letterSpacing"), QStringLiteral("leading"), QStringLiteral("lineHeight"),
        QStringLiteral("chromeColor"), QStringLiteral("symbolColor"), QStringLiteral("focusColor"),
        QStringLiteral("selectionColor"), QStringLiteral("rollOverColor"), QStringLiteral("downColor"),
        QStringLiteral("contentBackgroundColor"), QStringLiteral("contentBackgroundAlpha")};
    return names;
}

} // namespace

StyleManager& StyleManager::instance() {
    static StyleManager manager;
    return manager;
}

StyleManager::StyleManager() {
    QString error;
    if (!parse(QString::fromUtf8(kDefaults), _defaults, error))
        log().error(QStringLiteral("StyleManager: default styles do not parse - ") + error);
}

bool StyleManager::isInheriting(const QString& property) { return inheritingStyles().contains(property); }

void StyleManager::changed() {
    // The generation moves before the signal, so a listener that calls resolve() gets fresh values
    // instead of cached ones.
    ++_generation;
    Q_EMIT stylesChanged();
}

bool StyleManager::loadStyleSheet(const QString& css) {
    // Parsed into a local sheet first: on an error the current styles stay as they were and no
    // signal goes out.
    Sheet sheet;
    QString error;
    if (!parse(css, sheet, error)) {
        log().error(QStringLiteral("StyleManager.loadStyleSheet: ") + error);
        return false;
    }
    // The whole application layer is replaced, including values put there by setStyle().
    _app = std::move(sheet);
    changed();
    return true;
}

bool StyleManager::loadStyleSheetFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log().error(QStringLiteral("StyleManager.loadStyleSheetFile: cannot read ") + path);
        return false;
    }
    return loadStyleSheet(QString::fromUtf8(file.readAll()));
}

// Empties the application layer only; the defaults and registered skins stay.
void StyleManager::clear() {
    _app.clear();
    changed();
}

void StyleManager::setStyle(const QString& selector, const QString& property, const QVariant& value) {
    _app[normaliseSelector(selector)].insert(property, value);
    changed();
}

// Merges the two layers for this one selector, application values over defaults; unlike resolve()
// it follows no type chain or style names.
QVariantHash StyleManager::declaration(const QString& selector) const {
    const QString key = normaliseSelector(selector);
    QVariantHash out = _defaults.value(key);
    const QVariantHash app = _app.value(key);
    for (auto it = app.begin(); it != app.end(); ++it) out.insert(it.key(), it.value());
    return out;
}

QVariant StyleManager::globalStyle(const QString& property) const {
    const auto app = _app.constFind(QStringLiteral("global"));
    if (app != _app.constEnd() && app->contains(property)) return app->value(property);
    return _defaults.value(QStringLiteral("global")).value(property);
}

QVariantHash StyleManager::resolve(const QStringList& typeChain, const QStringList& styleNames) const {
    // The cache is emptied lazily: several changes in a row cost one clear, at the next resolve().
    if (_cacheGeneration != _generation) {
        _cache.clear();
        _cacheGeneration = _generation;
    }
    const QString key = typeChain.join(u',') + u'|' + styleNames.join(u' ');
    const auto hit = _cache.constFind(key);
    if (hit != _cache.constEnd()) return *hit;

    QVariantHash out;
    auto apply = [&](const QString& selector) {
        // For one selector the application's values beat the defaults, but a selector applied
        // later beats both: a default on a type earlier in the chain overrides an application
        // value on a later one.
        for (const Sheet* sheet : {&_defaults, &_app}) {
            const auto it = sheet->constFind(selector);
            if (it == sheet->constEnd()) continue;
            for (auto v = it->begin(); v != it->end(); ++v) out.insert(v.key(), v.value());
        }
    };
    // The chain is walked from its end, so its first type has the last word among plain types.
    for (auto t = typeChain.crbegin(); t != typeChain.crend(); ++t) apply(*t);
    // For the chain Button, Base and the name big the full order is Base, Button, .big, Base.big,
    // Button.big; with several names, a later name wins over an earlier one.
    for (const QString& name : styleNames) {
        apply(u'.' + name);
        for (auto t = typeChain.crbegin(); t != typeChain.crend(); ++t) apply(*t + u'.' + name);
    }
    _cache.insert(key, out);
    return out;
}

void StyleManager::registerSkinClass(const QString& name, SkinFactory factory) {
    _skins.insert(name, std::move(factory));
    // Announced like a style change, so that listeners can look again for a skin name that was
    // unknown until now.
    changed();
}

Skin* StyleManager::createSkin(const QString& name) const {
    const auto it = _skins.constFind(name);
    return it == _skins.constEnd() ? nullptr : (*it)();
}

// parse(), setStyle() and declaration() all use this form, so "s|Button" and "Button" name the
// same entry and "*" means global.
QString StyleManager::normaliseSelector(const QString& selector) {
    QString s = selector.trimmed();
    if (s == u'*') return QStringLiteral("global");
    const qsizetype bar = s.indexOf(u'|');
    if (bar >= 0) s = s.mid(bar + 1);
    return s;
}

QVariant StyleManager::parseValue(const QString& text) {
    const QString v = text.trimmed();
    // Checked first, so quoted text stays text: 12 in quotes is a string, while a bare 12 becomes
    // a double.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    static const QRegularExpression classRef(QStringLiteral(R"(^ClassReference\(\s*["']?([^"')]*)["']?\s*\)$)"));
    // Only the part after the last dot is kept: ClassReference("a.b.BlueSkin") gives BlueSkin.
    if (const auto m = classRef.match(v); m.hasMatch()) return m.captured(1).section(u'.', -1);
    static const QRegularExpression hex(QStringLiteral("^(?:#|0x)([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (const auto m = hex.match(v); m.hasMatch()) {
        const QString digits = m.captured(1);
        const uint n = digits.toUInt(nullptr, 16);
        // Eight digits are read as alpha, red, green, blue, so #80FF0000 is a half-transparent
        // red; six digits give an opaque colour.
        return digits.size() == 8 ? QColor::fromRgba(n) : QColor::fromRgb(n);
    }
    if (v == u"true") return true;
    if (v == u"false") return false;
    bool ok = false;
    const double number = v.toDouble(&ok);
    if (ok) return number;
    return v;
}

bool StyleManager::parse(const QString& css, Sheet& out, QString& error) {
    QString text = css;
    static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // Comments go first, so braces, colons and semicolons in them cannot upset the scan below.
    text.remove(comments);
    qsizetype pos = 0;
    // Each round takes one block and moves pos past its closing brace; blocks read before an error
    // are already in out.
    while (true) {
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0) {
            if (!text.mid(pos).trimmed().isEmpty()) {
                error = QStringLiteral("text after the last declaration");
                return false;
            }
            return true;
        }
        const qsizetype close = text.indexOf(u'}', open);
        if (close < 0) {
            error = QStringLiteral("missing }");
            return false;
        }
        const QString selectors = text.mid(pos, open - pos).trimmed();
        // A } in this stretch is a stray closing brace between two blocks.
        if (selectors.isEmpty() || selectors.contains(u'}')) {
            error = QStringLiteral("declaration without a selector");
            return false;
        }
        QVariantHash values;
        const QString body = text.mid(open + 1, close - open - 1);
        if (body.contains(u'{')) {
            error = QStringLiteral("nested { in ") + selectors;
            return false;
        }
        for (const QString& entry : body.split(u';', Qt::SkipEmptyParts)) {
            if (entry.trimmed().isEmpty()) continue;
            // The first colon splits the entry, so a value may hold more colons of its own.
            const qsizetype colon = entry.indexOf(u':');
            if (colon <= 0) {
                error = QStringLiteral("no value in \"") + entry.trimmed() + QStringLiteral("\"");
                return false;
            }
            values.insert(entry.left(colon).trimmed(), parseValue(entry.mid(colon + 1)));
        }
        for (const QString& selector : selectors.split(u',', Qt::SkipEmptyParts)) {
            // Blocks for the same selector merge: after Button { x: 1; y: 2 } a second Button { y:
            // 3 } leaves x at 1 and y at 3.
            auto& target = out[normaliseSelector(selector)];
            for (auto it = values.begin(); it != values.end(); ++it) target.insert(it.key(), it.value());
        }
        pos = close + 1;
    }
}

} // namespace platform
