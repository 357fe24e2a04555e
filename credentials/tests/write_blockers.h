#pragma once
// Ways to make writing into a directory fail, for the tests that check that a
// failed write leaves the previous file whole. Both hold until destroyed.
#include <QFile>
#include <QProcess>
#include <QString>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace credentials::testing {

// Files may grow to at most maxBytes: a longer write fails part-way with EFBIG,
// as on a full disk. Works for every user, root included.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t maxBytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = maxBytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// The directory refuses new entries: its write permission is taken away, or, for
// root, whom permissions do not stop, it is made immutable. blocks() is false when
// neither is possible here (root on a file system without the immutable flag).
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const QString& dir) : dir_(dir)
    {
        if (geteuid() != 0) {
            QFile::setPermissions(dir_, QFile::ReadOwner | QFile::ExeOwner);
            blocks_ = true;
        } else {
            immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir_}) == 0;
            blocks_ = immutable_;
        }
    }
    ~ReadOnlyDirectory()
    {
        if (immutable_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir_});
        else
            QFile::setPermissions(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    bool blocks() const { return blocks_; }

private:
    QString dir_;
    bool immutable_ = false;
    bool blocks_ = false;
};

} // namespace credentials::testing
