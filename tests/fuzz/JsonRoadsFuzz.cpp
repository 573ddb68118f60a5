// The two reading roads give the same records: a reply read in one pass from its text
// (platform::json::read on bytes, readList on bytes) and read from the parsed document
// (JsonReader::parse, then readValue / readList on the array) either both refuse the text or
// both give records that write out the same. Records: the signed-in user (QObject, nested records
// and lists, presence settings), a contact and a call (QObject), a chat message (gadget).
#include "User.h"
#include "dto/CallSummary.h"
#include "dto/ChatMessage.h"
#include "dto/ContactSummary.h"
#include "dto/RecordTypes.h"
#include "platform/json/JsonReader.h"
#include "platform/runtime/Clock.h"
#include "util/json/JsonEncoder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using platform::json::JsonReader;
using platform::json::ParseError;

// Never returns, so callers may go on as if the two results agreed. The text is printed as a C
// string and stops short at an embedded zero byte.
[[noreturn]] void differ(const char* what, const QByteArray& text, const QString& a, const QString& b) {
    std::fprintf(stderr, "the roads differ (%s)\ntext: %s\none pass: %s\ndocument: %s\n", what, text.constData(),
                 qPrintable(a), qPrintable(b));
    std::abort();
}

// QObject records come in as pointers and gadgets by value. Comparing the encoded text means that
// only what the encoder writes out can show a difference.
template <typename T>
QString written(const T& record) {
    return JsonEncoder(QVariant::fromValue(record)).getString();
}

// The caller passes in the parsed document, empty when the parser refused the text, so only the
// one-pass reading happens under a try here.
template <typename T>
void compareRecord(const QByteArray& text, const std::optional<QJsonValue>& parsed) {
    std::optional<QString> onePass;
    try {
        // A QObject record is returned as a pointer this function must free, a gadget as a plain
        // value.
        if constexpr (std::is_base_of_v<QObject, T>) {
            std::unique_ptr<T> r(platform::json::read<T>(text));
            onePass = written(r.get());
        } else {
            onePass = written(platform::json::read<T>(text));
        }
    } catch (const ParseError&) {
    }
    // Refusal has to match before any value is looked at; past the next line both optionals are
    // known to be filled.
    if (onePass.has_value() != parsed.has_value()) differ("one refuses the text", text, onePass.value_or("refused"), parsed ? "read" : "refused");
    if (!parsed) return;
    QString viaDocument;
    if constexpr (std::is_base_of_v<QObject, T>) {
        // Outside any try on purpose of the comparison: once the text has parsed, a ParseError
        // from here would escape and end the run as a failure.
        std::unique_ptr<T> r(platform::json::readValue<T>(*parsed));
        viaDocument = written(r.get());
    } else {
        viaDocument = written(platform::json::readValue<T>(*parsed));
    }
    if (*onePass != viaDocument) differ(T::staticMetaObject.className(), text, *onePass, viaDocument);
}

// Same comparison for lists, but refusal needs its own flag, because an empty list of written
// records is also a valid outcome.
template <typename T>
void compareList(const QByteArray& text, const std::optional<QJsonValue>& parsed) {
    QStringList onePass;
    bool refused = false;
    try {
        // A reading that gives no list leaves onePass empty, so it counts the same as a list
        // without records.
        if (auto list = platform::json::readList<T>(text)) {
            for (auto& r : *list) {
                if constexpr (std::is_base_of_v<QObject, T>) {
                    onePass << written(r);
                    // The list holds bare pointers, so each record is freed as soon as its text is
                    // taken.
                    delete r;
                } else {
                    onePass << written(r);
                }
            }
        }
    } catch (const ParseError&) {
        refused = true;
    }
    if (refused != !parsed.has_value()) differ("one refuses the list", text, refused ? "refused" : "read", parsed ? "read" : "refused");
    if (!parsed) return;
    QStringList viaDocument;
    const QJsonArray array = parsed->toArray();
    // A document that is not an array stands for no records: for the text 7 this side stays empty,
    // and the one-pass side must have yielded nothing too.
    if (parsed->isArray() && !array.isEmpty()) {
        for (auto& r : platform::json::readList<T>(array)) {
            if constexpr (std::is_base_of_v<QObject, T>) {
                viaDocument << written(r);
                delete r;
            } else {
                viaDocument << written(r);
            }
        }
    }
    // Compares element by element, so the order of the records counts as well as their content.
    if (onePass != viaDocument) differ("list", text, onePass.join('\n'), viaDocument.join('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // must be static like the application itself.
    static int argc = 1;
    static char name[] = "JsonRoadsFuzz";
    static char* argv[] = {name, nullptr};
    // Runs once per process, on the first input, so the record types are registered before
    // anything is read.
    static QCoreApplication* app = [] {
        auto* a = new QCoreApplication(argc, argv);
        RecordTypes::registerAll();
        platform::Clock::useVirtual();  // records stamp their making with "now": one moment for both
        return a;
    }();
    (void)app;
    // The first byte is the selector; without it, size - 1 below would wrap around.
    if (size == 0) return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::optional<QJsonValue> parsed;
    try {
        parsed = JsonReader::parse(text);
    } catch (const ParseError&) {
    }
    // A first byte of 7 gives 2, a single ChatMessage.
    switch (data[0] % 5) {
        case 0: compareRecord<User>(text, parsed); break;
        case 1: compareRecord<ContactSummary>(text, parsed); break;
        case 2: compareRecord<ChatMessage>(text, parsed); break;
        case 3: compareList<CallSummary>(text, parsed); break;
        default: compareList<ChatMessage>(text, parsed); break;
    }
    return 0;
}
