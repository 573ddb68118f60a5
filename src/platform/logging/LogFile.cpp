#include "platform/logging/LogFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::logging {

LogFile::~LogFile() { close(); }

namespace {

int openPrivate(const QString& path, int flags) {
    if (path.isEmpty()) return -1;
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // The creation mode applies only to a file that did not exist yet.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool LogFile::open(const QString& path) {
    close();
    _fd = openPrivate(path, O_APPEND);
    return _fd >= 0;
}

bool LogFile::truncate(const QString& path) {
    const int fd = openPrivate(path, O_TRUNC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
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
