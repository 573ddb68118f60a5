#pragma once

#include "platform/json/Record.h"

#include <QByteArray>
#include <QObject>
#include <QJsonValue>
#include <functional>
#include <optional>

namespace platform::json {

// Reads records straight from JSON text in one pass, without building a document first: keys
// are matched against the record's members as they are met and values go straight into the
// members, by the same rules as JsonReader::fill (see JsonReader.h), so a reply of thousands of
// records costs about what parsing it alone would. Members are written in the reply's order,
// Marshall methods after the object's last member. Parts that are kept as parsed (untyped lists
// and maps, QJsonValue and QVariant members, Marshall arguments) go through JsonReader::parse.
//
// The whole text is checked against the JSON grammar even where nothing is read from it: unknown
// escapes, raw control characters in texts, "1." and ".5", invalid UTF-8 and numbers out of a
// double's range are refused, and so is an object with a repeated key; a byte order mark before
// the text is skipped. A text that is not JSON throws ParseError, and the caller discards
// whatever was filled so far. QObject records made on
// the way are parented to their owning record, so they go with it; a QObject record nested in a
// gadget with no owner given is the caller's to free.
class StreamReader {
public:
    // Fills target when the text is an object (and returns true); any other JSON value leaves
    // the target as it was.
    static bool readRecord(const QByteArray& utf8, const Record& target, QObject* owner);
    // For a top-level array: calls makeElement once per element, in order, and fills the record
    // it returns when the element is an object. Returns the element count, or -1 when the text
    // is not an array.
    static qsizetype readArray(const QByteArray& utf8, const std::function<Record()>& makeElement,
                               QObject* owner);
    // Throws ParseError when the text is not one JSON value by the rules above. Returns the value
    // built when the document parser would build it otherwise than this reader reads it (it drops
    // U+FEFF at the start of a text or key), else nothing: the document parser may build it.
    static std::optional<QJsonValue> check(const QByteArray& utf8);
};

}  // namespace platform::json
