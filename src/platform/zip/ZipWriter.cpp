/*
 * Collects entries for an in-memory ZIP archive and has libzip compress them when the archive is
 * closed. Adding an entry only registers a source with libzip; the bytes or the reader behind it
 * are used later, inside finish(), so both must outlive the add call and are stored in Archive.
 * libzip drives each reader through the pull callback, which turns exceptions into error codes and
 * keeps their text for finish() to report. Once finish() succeeds, the null zip handle makes
 * further calls throw.
 */
#include "platform/zip/ZipWriter.h"

#include <list>
#include <stdexcept>
#include <string>
#include <zip.h>

namespace platform {

namespace {

std::runtime_error failure(const QString& what, zip_error_t* error) {
    return std::runtime_error(QString(what + QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(error))).toStdString());
}

// One entry pulled through a reader: libzip asks for it while the archive is written.
struct Pulled {
    QString name;
    ZipWriter::Reader reader;
    zip_error_t error;
    // Text of the exception the reader threw, empty if none; finish() prefers it to libzip's
    // message.
    std::string failure;
};

zip_int64_t pull(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* p = static_cast<Pulled*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_READ:
        try {
            // One request is capped at 1 << 30 bytes; a shorter read is fine because libzip asks
            // again until it gets 0. A negative count from the reader is treated as the end of the
            // entry.
            const qint64 n = p->reader(static_cast<char*>(data), static_cast<qint64>(std::min<zip_uint64_t>(length, 1 << 30)));
            return n < 0 ? 0 : n;
        } catch (const std::exception& e) {
            // The exception must not unwind through libzip's C frames, so it is stored here and
            // reported as a read error with -1.
            p->failure = e.what();
            zip_error_set(&p->error, ZIP_ER_READ, 0);
            return -1;
        }
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);  // the size is known only once the entry has been read
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&p->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The trailing -1 ends the variable argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&p->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

struct ZipWriter::Archive {
    zip_source_t* buffer = nullptr;  // where the archive is written
    zip_t* zip = nullptr;
    std::list<QByteArray> kept;      // the bytes of whole entries, until the archive is written
    // A list, because libzip holds a pointer to each element and later additions must not move
    // them.
    std::list<Pulled> pulled;

    ~Archive() {
        // A zip handle still set here was never written, so it is discarded, which drops its hold
        // on the sources. The buffer reference taken by the constructor goes next, and the pulled
        // entries last, since their sources point at them.
        if (zip) zip_discard(zip);
        if (buffer) zip_source_free(buffer);
        for (Pulled& p : pulled) zip_error_fini(&p.error);
    }
};

ZipWriter::ZipWriter(int level) : _archive(std::make_unique<Archive>()), _level(level) {
    zip_error_t error;
    zip_error_init(&error);
    _archive->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!_archive->buffer) throw failure(QStringLiteral("ZIP buffer"), &error);
    _archive->zip = zip_open_from_source(_archive->buffer, ZIP_TRUNCATE, &error);
    if (!_archive->zip) {
        // The message is built before zip_error_fini, which releases the error it is read from.
        std::runtime_error e = failure(QStringLiteral("ZIP archive"), &error);
        zip_error_fini(&error);
        throw e;
    }
    // The archive holds the source now; it is kept past zip_close to read the bytes back.
    zip_source_keep(_archive->buffer);
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter() = default;

static void addSource(zip_t* zip, const QString& name, zip_source_t* source, int level) {
    // With ZIP_FL_OVERWRITE, adding a name that already exists replaces the earlier entry instead
    // of failing.
    const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // libzip takes ownership of the source only when the add succeeds, so on failure it is
        // freed here.
        zip_source_free(source);
        throw failure(name, zip_get_error(zip));
    }
    if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level)) < 0)
        throw failure(name, zip_get_error(zip));
}

void ZipWriter::add(const QString& name, const QByteArray& bytes) {
    if (!_archive->zip) throw std::logic_error("ZipWriter: already finished");
    const QByteArray& kept = _archive->kept.emplace_back(bytes);
    // The final 0 tells libzip not to free the data: it belongs to the kept list.
    zip_source_t* source = zip_source_buffer(_archive->zip, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0);
    if (!source) throw failure(name, zip_get_error(_archive->zip));
    addSource(_archive->zip, name, source, _level);
}

void ZipWriter::add(const QString& name, Reader reader) {
    if (!_archive->zip) throw std::logic_error("ZipWriter: already finished");
    Pulled& p = _archive->pulled.emplace_back();
    p.name = name;
    p.reader = std::move(reader);
    zip_error_init(&p.error);
    zip_source_t* source = zip_source_function(_archive->zip, pull, &p);
    if (!source) throw failure(name, zip_get_error(_archive->zip));
    addSource(_archive->zip, name, source, _level);
}

QByteArray ZipWriter::finish() {
    if (!_archive->zip) throw std::logic_error("ZipWriter: already finished");
    // Compression and all reader calls happen in here. On failure the handle stays open, and the
    // destructor discards it.
    if (zip_close(_archive->zip) < 0) {
        // A reader's own failure says more than libzip's "read error".
        QString why = QString::fromUtf8(zip_strerror(_archive->zip));
        for (const Pulled& p : _archive->pulled)
            if (!p.failure.empty()) why = p.name + QStringLiteral(": ") + QString::fromStdString(p.failure);
        throw std::runtime_error(QString("ZIP archive not written: " + why).toStdString());
    }
    // A successful zip_close has freed the handle; null keeps the destructor from discarding it
    // again.
    _archive->zip = nullptr;
    zip_source_t* buffer = _archive->buffer;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(buffer) < 0)
        throw failure(QStringLiteral("ZIP archive"), zip_source_error(buffer));
    QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer, out.data(), st.size);
    zip_source_close(buffer);
    // A short read counts as failure, since the rest of out would be uninitialized.
    if (read < 0 || static_cast<zip_uint64_t>(read) != st.size) throw failure(QStringLiteral("ZIP archive"), zip_source_error(buffer));
    return out;
}

} // namespace platform
