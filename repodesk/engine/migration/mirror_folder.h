#pragma once
// The folder where one git copy keeps its mirror. A mirror holds every file of a possibly
// private repository, so the mirrors live in <cache>/repodesk/mirrors, which only the user
// may enter, and not in the shared temporary folder.
//
// Each copy works in a folder of its own (copy-<random>), held by a lock file beside it
// (copy-<random>.lock) while the copy runs. The lock is taken before the folder is made,
// so a folder whose lock can be taken belongs to a run that ended without removing it (a
// killed program): every new copy removes those first, and leaves alone the folders that
// other running copies hold.
//
// The folder is repodesk's own, and nothing of the user's is touched: the folder of mirrors
// (and the repodesk folder above it) is refused when it is a symbolic link or another user's,
// and the clean-up removes only what repodesk makes (a folder copy-<16 hex digits>, a file
// copy-<16 hex digits>.lock), never a link and never another user's entry.
#include <QLockFile>
#include <QString>
#include <memory>

namespace repodesk {

class MirrorFolder {
public:
    // Removes the leftovers of ended runs, then makes this copy's folder; not valid (with the
    // reason) when the folder of mirrors is not repodesk's own.
    MirrorFolder();
    // Removes this copy's folder, then its lock.
    ~MirrorFolder();
    MirrorFolder(const MirrorFolder&) = delete;
    MirrorFolder& operator=(const MirrorFolder&) = delete;

    bool isValid() const { return !path_.isEmpty(); }
    // Why there is no folder, when isValid() is false.
    QString errorString() const { return error_; }
    QString path() const { return path_; }
    QString filePath(const QString& name) const;

    // <cache>/repodesk/mirrors: the folder that holds every copy's folder.
    static QString location();

private:
    QString path_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace repodesk
