#pragma once

#include <QByteArray>
#include <QString>

namespace platform::logging {

// A file held open for appending log lines. Every append goes to the system at once (no
// buffer in the process), and the handle can tell cheaply, without looking the path up again,
// whether its file was deleted meanwhile.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens path for appending, creating it when missing. Either way the file is left readable
    // and writable by the owner only (a file made looser by an earlier build is tightened).
    bool open(const QString& path);
    // Empties the file at path, creating it when missing, under the same permission rule.
    static bool truncate(const QString& path);
    void close();
    bool isOpen() const { return _fd >= 0; }

    // The size of the open file, or -1 when it no longer has a name (deleted or replaced)
    // or cannot be asked.
    qint64 linkedSize() const;

    // Writes all of bytes at the end of the file; false when the system refused.
    bool append(const QByteArray& bytes);

private:
    int _fd = -1;
};

} // namespace platform::logging
