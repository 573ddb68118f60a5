#pragma once

#include "platform/json/Record.h"

#include <QByteArray>
#include <QObject>
#include <functional>

namespace platform::json {

// Reads records straight from JSON text in one pass, without building a document first: keys
// are matched against the record's members as they are met and values go straight into the
// members, by the same rules as JsonReader::fill (see JsonReader.h), so a reply of thousands of
// records costs about what parsing it alone would. Members are written in the reply's order,
// Marshall methods after the object's last member. Parts that are kept as parsed (untyped lists
// and maps, QJsonValue and QVariant members, Marshall arguments) go through JsonReader::parse.
//
// The whole text is checked as JSON even where nothing is read from it, with the document
// parser's own leniencies (unknown escapes taken as the character, raw control characters in
// texts, "1." and ".5" as numbers, a byte order mark) and refusals (invalid UTF-8, numbers out of
// a double's range); a text that is not JSON throws ParseError, and the caller discards whatever
// was filled so far. QObject records made on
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
};

}  // namespace platform::json
