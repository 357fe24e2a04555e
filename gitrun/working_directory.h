#pragma once
// The working directory of the git tools, fixed once at start-up.
#include <QString>
#include <QStringList>

namespace gitrun
{

// arguments: the command-line arguments after the program name. The directory is the
// directory part of the first argument, or the current directory without one. Like every
// text the tools hand to git, it is held in the ANSI code page, so it goes through that code
// page and back (a character it lacks becomes "?"). The process then changes into it; a
// failure is ignored and git runs where the program was started.
// Returns the directory text to show. Throws PathError for a first argument directoryPart rejects.
QString enterWorkingDirectory(const QStringList& arguments);

} // namespace gitrun
