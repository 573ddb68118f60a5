#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <vector>

namespace platform::rtmp {

// Reads AMF0 and AMF3 values into QVariants: numbers become double (AMF3 integers int), strings
// QString, objects and associative arrays QVariantMap, dense arrays and vectors QVariantList,
// dates QDateTime (UTC), byte arrays QByteArray, null and undefined an invalid QVariant.
//
// The bytes come from the network, so everything is bounded: nesting depth, and the total
// number of values a message may expand to (a reference counts as large as what it names, so
// references cannot blow a small message up into a huge tree). A reference to an object that is
// still being read (a loop) cannot be represented and is refused. Every fault throws AmfError.
class AmfReader {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr qint64 kMaxValues = 200000;

    explicit AmfReader(QByteArrayView data) : _data(data) {}

    // AMF0 references may point into earlier values of the same reader (one message).
    QVariant readAmf0();
    QVariant readAmf3();

    bool atEnd() const { return _pos >= _data.size(); }
    qsizetype position() const { return _pos; }
    qsizetype remaining() const { return _data.size() - _pos; }

private:
    struct Complex {
        QVariant value;
        qint64 weight = 1;
        bool done = false;
    };
    struct Traits {
        QString className;
        bool dynamic = false;
        std::vector<QString> members;
    };

    quint8 u8();
    quint16 u16();
    quint32 u32();
    double f64();
    QByteArray bytes(qsizetype n);
    void need(qsizetype n) const;
    void count(qint64 weight);
    void enter();
    void leave() { --_depth; }

    QString amf0ShortString();
    QVariant amf0Value();
    QVariantMap amf0Members();

    quint32 u29();
    QString amf3String();
    QVariant amf3Value();
    QVariant amf3Reference(quint32 index);
    qsizetype amf3NewComplex();
    void amf3Finish(qsizetype index, const QVariant& value, qint64 weightBefore);

    QByteArrayView _data;
    qsizetype _pos = 0;
    int _depth = 0;
    qint64 _values = 0;
    std::vector<Complex> _amf0Objects;
    std::vector<QString> _amf3Strings;
    std::vector<Complex> _amf3Objects;
    std::vector<Traits> _amf3Traits;
};

} // namespace platform::rtmp
