#include "platform/logging/LogFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::logging {

LogFile::~LogFile() { close(); }

bool LogFile::open(const QString& path) {
    close();
    if (path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    do {
        _fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    } while (_fd < 0 && errno == EINTR);
    return _fd >= 0;
}

void LogFile::close() {
    if (_fd < 0) return;
    ::close(_fd);
    _fd = -1;
}

qint64 LogFile::linkedSize() const {
    if (_fd < 0) return -1;
#ifdef STATX_NLINK
    // Asking only for the link count and the size, not the times: once the file's times have
    // been read, the system stamps the next write more finely, which costs every write.
    struct statx info {};
    if (::statx(_fd, "", AT_EMPTY_PATH, STATX_NLINK | STATX_SIZE, &info) == 0) {
        if ((info.stx_mask & (STATX_NLINK | STATX_SIZE)) == (STATX_NLINK | STATX_SIZE))
            return info.stx_nlink == 0 ? -1 : static_cast<qint64>(info.stx_size);
    }
#endif
    struct stat plain {};
    if (::fstat(_fd, &plain) != 0 || plain.st_nlink == 0) return -1;
    return static_cast<qint64>(plain.st_size);
}

bool LogFile::append(const QByteArray& bytes) {
    if (_fd < 0) return false;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(_fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace platform::logging
