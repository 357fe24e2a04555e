#pragma once
// The working directory of the git tools, fixed once at start-up.
#include <QString>
#include <QStringList>

namespace gitrun {

struct WorkingDirectory {
    QString shown;   // the directory text the window shows
    QString failure; // why it could not be entered; empty when the process is in it
};

// arguments: the command-line arguments after the program name. The directory is the
// directory part of the first argument, or the current directory without one. Like every
// text the tools hand to git, it is held in the ANSI code page, so it goes through that code
// page and back (a character it lacks becomes "?"). The process then changes into it; when
// it cannot, failure says why and the tools run nothing. An empty directory part (a bare file
// name) means the current directory, which the process is already in.
// Throws PathError for a first argument directoryPart rejects.
WorkingDirectory enterWorkingDirectory(const QStringList& arguments);

} // namespace gitrun
