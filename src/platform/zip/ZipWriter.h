#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// A ZIP archive built in memory with libzip, its entries deflate-compressed, in the order they
// were added. An entry is given whole, or as a reader that libzip pulls from while it writes
// the archive, so that a large entry is never held in memory twice: only the compressed
// archive is. Every failure throws std::runtime_error naming the entry.
class ZipWriter {
public:
    // Fills up to max bytes into buffer; returns how many (0 at the end). Throws to fail.
    using Reader = std::function<qint64(char* buffer, qint64 max)>;

    // level: 1 (fastest) to 9 (smallest); 0 is libzip's default.
    explicit ZipWriter(int level = 0);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const QString& name, const QByteArray& bytes);
    void add(const QString& name, Reader reader);

    // Writes the archive and returns its bytes. The writer is spent afterwards.
    QByteArray finish();

    struct Archive;  // libzip's side, in the source file

private:
    std::unique_ptr<Archive> _archive;
    int _level;
};

} // namespace platform
