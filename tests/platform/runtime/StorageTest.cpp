/*
 * Checks on the real file system that setting and then asking for the private folder leaves it,
 * and a parent made on the way, at mode 0700. Storage keeps the path in static state that outlives
 * a test, so both tests remember the earlier folder and set it again as their last step.
 */
#include "platform/runtime/Storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::Storage;

namespace {

int modeOf(const QString& path) {
    struct stat info {};
    // A failed stat gives -1, which no real mode equals, so a missing folder fails the comparison.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

// The umask of a usual login for the test's length.
class OpenUmask {
public:
    // Under 022 a plainly made folder gets 0755, so a 0700 must come from Storage.
    OpenUmask() : _saved(::umask(022)) {}
    ~OpenUmask() { ::umask(_saved); }

private:
    mode_t _saved;
};

TEST(Storage, ThePrivateFolderAndTheFoldersMadeForItAreOwnerOnly) {
    const OpenUmask umask;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString org = root.path() + QStringLiteral("/Brask");
    const QString dir = org + QStringLiteral("/dorvia-mobile");
    const QString saved = Storage::privateDir();
    Storage::setPrivateDir(dir);
    EXPECT_EQ(Storage::privateDir(), dir);
    EXPECT_EQ(modeOf(dir), 0700);
    EXPECT_EQ(modeOf(org), 0700);
    Storage::setPrivateDir(saved);
}

TEST(Storage, APrivateFolderLeftOpenByAnOlderBuildIsTightenedAtStart) {
    const OpenUmask umask;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString dir = root.path() + QStringLiteral("/older");
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    const QString saved = Storage::privateDir();
    Storage::setPrivateDir(dir);
    Storage::privateDir();
    EXPECT_EQ(modeOf(dir), 0700);
    Storage::setPrivateDir(saved);
}

} // namespace
