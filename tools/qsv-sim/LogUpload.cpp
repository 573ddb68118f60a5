/*
 * Unpacks an uploaded ZIP archive in memory with libzip and decides whether to accept it. take()
 * has read() turn the body into entries, then checks their names and order, their compression and
 * the opening line of the last one, and answers 400 with the reason at the first check that fails.
 * Only an upload that passes replaces the kept archive and raises the counter.
 */
#include "LogUpload.h"

#include <algorithm>
#include <zip.h>

namespace qsvsim {

bool LogUpload::read(const QByteArray& zipBytes, QList<Entry>* entries, QString* why) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zipBytes.constData(), static_cast<zip_uint64_t>(zipBytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        *why = QStringLiteral("not a ZIP archive: ") + QString::fromUtf8(zip_error_strerror(&error));
        // No archive has taken the source over at this point, so it must be freed here; after a
        // successful open it belongs to the archive.
        if (source) zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    bool good = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && good; ++i) {
        zip_stat_t st;
        // The declared size is checked before the buffer is allocated, so an entry claiming more
        // than 200 MiB gets none.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > 200ull * 1024 * 1024) {
            *why = QStringLiteral("entry %1 unreadable").arg(i);
            good = false;
            break;
        }
        Entry e;
        e.name = QString::fromUtf8(st.name);
        e.deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
        e.bytes.resize(static_cast<qsizetype>(st.size));
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        good = file && zip_fread(file, e.bytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
        if (file) zip_fclose(file);
        if (!good) *why = QStringLiteral("entry %1 unreadable: ").arg(e.name) + QString::fromUtf8(zip_strerror(archive));
        else entries->append(std::move(e));
    }
    zip_close(archive);  // read only: frees the archive and its source
    return good;
}

Reply LogUpload::take(const QByteArray& body) {
    QList<Entry> entries;
    QString why;
    if (!read(body, &entries, &why)) return Reply::text(why.toUtf8(), 400);
    QStringList names;
    for (const Entry& e : entries) names << e.name;
    const QStringList allowed[] = {{QStringLiteral("Diagnostic Info.txt")},
                                   {QStringLiteral("Log1.txt"), QStringLiteral("Diagnostic Info.txt")},
                                   {QStringLiteral("Log2.txt"), QStringLiteral("Diagnostic Info.txt")},
                                   {QStringLiteral("Log1.txt"), QStringLiteral("Log2.txt"), QStringLiteral("Diagnostic Info.txt")}};
    // Whole lists are compared, so order and repeats count: Log2.txt before Log1.txt is refused.
    if (std::find(std::begin(allowed), std::end(allowed), names) == std::end(allowed))
        return Reply::text("unexpected entries: " + names.join(QStringLiteral(", ")).toUtf8(), 400);
    for (const Entry& e : entries)
        if (!e.deflated && !e.bytes.isEmpty()) return Reply::text("entry not deflated: " + e.name.toUtf8(), 400);
    // last() needs a non-empty list, which the name check guarantees: each allowed list ends with
    // the information file.
    if (!entries.last().bytes.startsWith("DIAGNOSTIC INFO\r\n")) return Reply::text("no diagnostic information", 400);
    _last = body;
    ++_taken;
    return Reply::json(QByteArray());
}

} // namespace qsvsim
