// The reflective reader against the document parser: one reply of 10,000 contacts, each with a
// list of two or three numbers. BM_JsonParse is QJsonDocument::fromJson alone; BM_JsonFill* fill
// records from the parsed document; BM_JsonRead* go from the text to records in one pass.
#include "platform/json/JsonReader.h"

#include <benchmark/benchmark.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Compares ways of turning one generated reply into records. There are two families of records
// with the same properties: plain gadgets held by value, and QObjects filled through setters that
// emit a signal. Each family is filled once from an already parsed array and once straight from
// the text, and two further benchmarks measure parsing without filling. The text and the array are
// built once, before any timing loop, and the results are freed while the timing is paused. The
// list types have to be registered before a fill, which happens during static initialisation.
struct BenchNumber {
    Q_GADGET
    Q_PROPERTY(QString Number MEMBER Number)
    Q_PROPERTY(QString DisplayNumber MEMBER DisplayNumber)
    Q_PROPERTY(int DestinationType MEMBER DestinationType)
    Q_PROPERTY(int UserDeviceType MEMBER UserDeviceType)
public:
    // The properties are spelled like the keys in replyText, so a renamed member needs the same
    // change there.
    QString Number;
    QString DisplayNumber;
    int DestinationType = 0;
    int UserDeviceType = 0;
    // Compares the four members, and so makes QList<BenchNumber>, the type of
    // BenchContact::Numbers, comparable as well.
    friend bool operator==(const BenchNumber&, const BenchNumber&) = default;
};

// The value form of a contact: no parent, no signals, and its numbers stored in the record itself.
// Its properties match those of BenchObjectContact one for one, so that the difference between the
// two fills comes from the kind of record and not from the data.
struct BenchContact {
    Q_GADGET
    Q_CLASSINFO("Transient", "FullName")
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString FirstName MEMBER FirstName)
    Q_PROPERTY(QString LastName MEMBER LastName)
    Q_PROPERTY(QString FullName MEMBER FullName)
    Q_PROPERTY(QString Company MEMBER Company)
    Q_PROPERTY(QString Department MEMBER Department)
    Q_PROPERTY(QString Email MEMBER Email)
    Q_PROPERTY(QString DirectoryID MEMBER DirectoryID)
    Q_PROPERTY(QString PresenceMessage MEMBER PresenceMessage)
    Q_PROPERTY(int Status MEMBER Status)
    Q_PROPERTY(int Type MEMBER Type)
    Q_PROPERTY(bool IsInFavourites MEMBER IsInFavourites)
    Q_PROPERTY(QList<BenchNumber> Numbers MEMBER Numbers)
public:
    QString ID, FirstName, LastName, FullName, Company, Department, Email, DirectoryID, PresenceMessage;
    int Status = 0;
    int Type = 0;
    bool IsInFavourites = false;
    QList<BenchNumber> Numbers;
};

// A record with no members: reading a reply into it is the one-pass reader's parse alone.
struct BenchNothing {
    // Gives the type a meta-object without properties, so the reader has a record to make for each
    // contact but no member to fill.
    Q_GADGET
};

// The QObject form of BenchNumber. Each property is written through a setter, so a fill pays for
// the call and the signal as well as for the assignment.
class BenchObjectNumber : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Number READ Number WRITE setNumber NOTIFY changed)
    Q_PROPERTY(QString DisplayNumber READ DisplayNumber WRITE setDisplayNumber NOTIFY changed)
    Q_PROPERTY(int DestinationType READ DestinationType WRITE setDestinationType NOTIFY changed)
    Q_PROPERTY(int UserDeviceType READ UserDeviceType WRITE setUserDeviceType NOTIFY changed)
public:
    explicit BenchObjectNumber(QObject* parent = nullptr) : QObject(parent) {}
    QString Number() const { return _number; }
    // The comma makes one statement of the assignment and the signal, in that order, so a receiver
    // would see the new value. The old value is not compared, so writing an equal value emits too
    // and each write takes the same path.
    void setNumber(const QString& v) { _number = v, Q_EMIT changed(); }
    QString DisplayNumber() const { return _display; }
    void setDisplayNumber(const QString& v) { _display = v, Q_EMIT changed(); }
    int DestinationType() const { return _destination; }
    void setDestinationType(int v) { _destination = v, Q_EMIT changed(); }
    int UserDeviceType() const { return _device; }
    void setUserDeviceType(int v) { _device = v, Q_EMIT changed(); }
Q_SIGNALS:
    // One signal serves the four properties; nothing in the benchmarks is connected to it.
    void changed();

private:
    QString _number, _display;
    int _destination = 0, _device = 0;
};

// Writes the getter and the setter of one text property. BENCH_TEXT(ID) gives ID() and setID(),
// both working on _ID. The Q_PROPERTY line and the field are not part of it and have to be added
// to the class by hand.
#define BENCH_TEXT(Name)               \
    QString Name() const {             \
        return _##Name;                \
    }                                  \
    void set##Name(const QString& v) { \
        _##Name = v, Q_EMIT changed(); \
    }

// The QObject form of BenchContact, with its numbers as pointers to objects of their own. The
// benchmarks hand the reader a parent for these records and free them by deleting that parent.
class BenchObjectContact : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Transient", "FullName")
    Q_PROPERTY(QString ID READ ID WRITE setID NOTIFY changed)
    Q_PROPERTY(QString FirstName READ FirstName WRITE setFirstName NOTIFY changed)
    Q_PROPERTY(QString LastName READ LastName WRITE setLastName NOTIFY changed)
    Q_PROPERTY(QString FullName READ FullName WRITE setFullName NOTIFY changed)
    Q_PROPERTY(QString Company READ Company WRITE setCompany NOTIFY changed)
    Q_PROPERTY(QString Department READ Department WRITE setDepartment NOTIFY changed)
    Q_PROPERTY(QString Email READ Email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString DirectoryID READ DirectoryID WRITE setDirectoryID NOTIFY changed)
    Q_PROPERTY(QString PresenceMessage READ PresenceMessage WRITE setPresenceMessage NOTIFY changed)
    Q_PROPERTY(int Status READ Status WRITE setStatus NOTIFY changed)
    Q_PROPERTY(int Type READ Type WRITE setType NOTIFY changed)
    Q_PROPERTY(bool IsInFavourites READ IsInFavourites WRITE setIsInFavourites NOTIFY changed)
    Q_PROPERTY(QList<BenchObjectNumber*> Numbers READ Numbers WRITE setNumbers NOTIFY changed)
public:
    explicit BenchObjectContact(QObject* parent = nullptr) : QObject(parent) {}
    BENCH_TEXT(ID)
    BENCH_TEXT(FirstName)
    BENCH_TEXT(LastName)
    BENCH_TEXT(FullName)
    BENCH_TEXT(Company)
    BENCH_TEXT(Department)
    BENCH_TEXT(Email)
    BENCH_TEXT(DirectoryID)
    BENCH_TEXT(PresenceMessage)
    int Status() const { return _status; }
    void setStatus(int v) { _status = v, Q_EMIT changed(); }
    int Type() const { return _type; }
    void setType(int v) { _type = v, Q_EMIT changed(); }
    bool IsInFavourites() const { return _fav; }
    void setIsInFavourites(bool v) { _fav = v, Q_EMIT changed(); }
    QList<BenchObjectNumber*> Numbers() const { return _numbers; }
    // Takes over the pointers without deleting those it held before. The class has no destructor
    // for them either, so the lifetime of the numbers rests on their QObject parent.
    void setNumbers(const QList<BenchObjectNumber*>& v) { _numbers = v, Q_EMIT changed(); }
Q_SIGNALS:
    void changed();

private:
    // The spelling after the underscore has to be exactly the name given to BENCH_TEXT, because
    // the macro builds the field name from it.
    QString _ID, _FirstName, _LastName, _FullName, _Company, _Department, _Email, _DirectoryID,
        _PresenceMessage;
    int _status = 0, _type = 0;
    bool _fav = false;
    QList<BenchObjectNumber*> _numbers;
};

// The length of the reply, and the count the benchmarks check their results against. It has to
// stay even: the last index is then odd and the last contact has the three numbers that the checks
// expect.
constexpr int kContacts = 10000;

// Other work on the machine only ever slows a run down: with repetitions, the fastest run is the
// figure to compare.
double fastest(const std::vector<double>& runs) {
    // Runs of 41, 38 and 45 ms give 38. The list must not be empty; the library calls this with
    // one value per repetition, and only when there is more than one repetition.
    return *std::min_element(runs.begin(), runs.end());
}

const QByteArray& replyText() {
    // Built on the first call and kept. The benchmarks fetch it before their loops, so building it
    // is never timed.
    static const QByteArray text = [] {
        QByteArray t = "[";
        for (int i = 0; i < kContacts; ++i) {
            if (i) t += ',';
            const QByteArray n = QByteArray::number(i);
            // The last group of the ID is the index padded to twelve digits, so contact 42 ends in
            // 000000000042 and no two IDs are equal.
            t += "{\"ID\":\"3f2504e0-4f89-11d3-9a0c-" + n.rightJustified(12, '0') +
                 "\",\"FirstName\":\"First" + n + "\",\"LastName\":\"Last" + n + "\",\"FullName\":\"First" +
                 n + " Last" + n + "\",\"Company\":\"Brask Holdings\",\"Department\":\"Support " +
                 QByteArray::number(i % 17) + "\",\"Email\":\"first" + n +
                 ".last@example.com\",\"DirectoryID\":\"(site)\",\"PresenceMessage\":"
                 "\"In the office\",\"Status\":" +
                 QByteArray::number(i % 5) +
                 ",\"Type\":1,\"IsInFavourites\":" + (i % 7 == 0 ? "true" : "false") + ",\"Numbers\":[";
            // Even contacts get two numbers and odd ones three, 25,000 in all. The last contact,
            // 9999, is odd and so has three.
            const int count = 2 + i % 2;
            for (int k = 0; k < count; ++k) {
                if (k) t += ',';
                // Three places are set aside for each contact, so no number occurs twice: contact
                // 1 has 1003, 1004 and 1005, and contact 2 has 1006 and 1007.
                const QByteArray num = QByteArray::number(1000 + i * 3 + k);
                t += "{\"Number\":\"" + num + "\",\"DisplayNumber\":\"+44 20 " + num +
                     "\",\"DestinationType\":" + QByteArray::number(-1004 + k) +
                     ",\"UserDeviceType\":" + QByteArray::number(k + 1) + "}";
            }
            t += "]}";
        }
        t += "]";
        return t;
    }();
    return text;
}

const QJsonArray& parsedReply() {
    // Parsed once and shared, so that the fill benchmarks leave the parse out of their time.
    static const QJsonArray array = QJsonDocument::fromJson(replyText()).array();
    return array;
}

// The variable exists for its initialiser, which runs before main and therefore before any
// benchmark. It registers the list types of the two Numbers properties and the contact object.
const bool registered = [] {
    platform::json::registerListType<BenchNumber>();
    platform::json::registerListType<BenchObjectNumber*>();
    platform::json::registerType<BenchObjectContact>();
    return true;
}();

void BM_JsonParse(benchmark::State& state) {
    const QByteArray& text = replyText();
    for (auto _ : state) {
        // Held by pointer so that the document can be freed at a chosen moment, in the paused part
        // of the pass, instead of at the end of the scope.
        auto doc = std::make_unique<QJsonDocument>(QJsonDocument::fromJson(text));
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();  // as below, freeing the result is not timed
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kContacts;
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_JsonFillGadget(benchmark::State& state) {
    const QJsonArray& array = parsedReply();
    for (auto _ : state) {
        auto contacts = std::make_unique<QList<BenchContact>>(platform::json::readList<BenchContact>(array));
        benchmark::DoNotOptimize(contacts);
        // The size is tested first, so last() is not called on an empty list. The nested count
        // shows that the numbers were filled too, not just the contacts.
        if (contacts->size() != kContacts || contacts->last().Numbers.size() != 3)
            state.SkipWithError("bad fill");
        state.PauseTiming();
        contacts.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kContacts;
}
BENCHMARK(BM_JsonFillGadget)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_JsonFillObject(benchmark::State& state) {
    const QJsonArray& array = parsedReply();
    for (auto _ : state) {
        // The parent of the records, new in each pass, so that one deletion frees the contacts of
        // that pass. Making this one object is timed, which is little beside 10,000 records.
        auto owner = std::make_unique<QObject>();
        QList<BenchObjectContact*> contacts =
            platform::json::readList<BenchObjectContact>(array, owner.get());
        benchmark::DoNotOptimize(contacts);
        if (contacts.size() != kContacts || contacts.last()->Numbers().size() != 3)
            state.SkipWithError("bad fill");
        state.PauseTiming();  // freeing the records is not part of the fill
        // After this the pointers in contacts no longer lead anywhere. The list itself goes at the
        // end of the pass and frees just its array of pointers, not the objects.
        owner.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kContacts;
}
BENCHMARK(BM_JsonFillObject)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// From the reply text to records in one pass, as the record factories read a reply: the parse
// and the fill together, to set beside the parse alone.
void BM_JsonReadGadget(benchmark::State& state) {
    const QByteArray& text = replyText();
    for (auto _ : state) {
        // The text overload returns a result that may be empty, hence the star. It is not tested
        // first, because replyText builds well-formed JSON.
        auto contacts = std::make_unique<QList<BenchContact>>(*platform::json::readList<BenchContact>(text));
        benchmark::DoNotOptimize(contacts);
        if (contacts->size() != kContacts || contacts->last().Numbers.size() != 3)
            state.SkipWithError("bad read");
        state.PauseTiming();
        contacts.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kContacts;
}
BENCHMARK(BM_JsonReadGadget)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The one-pass reader checking and skipping the same text without filling anything: what is
// left of BM_JsonReadGadget after this is its fill.
void BM_JsonReadScanOnly(benchmark::State& state) {
    const QByteArray& text = replyText();
    for (auto _ : state) {
        // The list of 10,000 empty records is still made, so that cost is in this figure as well
        // as in the one it is subtracted from. If the gadget read took 30 ms and this 20 ms, the
        // fill would be 10 ms.
        auto nothing = std::make_unique<QList<BenchNothing>>(*platform::json::readList<BenchNothing>(text));
        benchmark::DoNotOptimize(nothing);
        // The count is the one thing to check here, since the records have no members.
        if (nothing->size() != kContacts) state.SkipWithError("bad read");
        state.PauseTiming();
        nothing.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kContacts;
}
BENCHMARK(BM_JsonReadScanOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// Text to QObjects in one pass. The figure to set beside it is the sum of BM_JsonParse and
// BM_JsonFillObject, which reach the same records by way of a document.
void BM_JsonReadObject(benchmark::State& state) {
    const QByteArray& text = replyText();
    for (auto _ : state) {
        auto owner = std::make_unique<QObject>();
        QList<BenchObjectContact*> contacts =
            *platform::json::readList<BenchObjectContact>(text, owner.get());
        benchmark::DoNotOptimize(contacts);
        if (contacts.size() != kContacts || contacts.last()->Numbers().size() != 3)
            state.SkipWithError("bad read");
        state.PauseTiming();
        // Deletes the contacts through their parent while the timing is paused, as in
        // BM_JsonFillObject, so that the two figures leave out the same work.
        owner.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kContacts;
}
BENCHMARK(BM_JsonReadObject)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace

#include "JsonBench.moc"
