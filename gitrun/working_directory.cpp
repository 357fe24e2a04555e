#include "gitrun/working_directory.h"

#include "common/codepage.h"
#include "gitrun/directory_part.h"

#include <QDir>

namespace gitrun
{

QString enterWorkingDirectory(const QStringList& arguments)
{
    const QString directory =
        arguments.isEmpty() ? QDir::toNativeSeparators(QDir::currentPath()) : directoryPart(arguments.first());
    const common::CodePage& codePage = common::CodePage::ansi();
    const QString held = codePage.toUnicode(codePage.fromUnicode(directory));
    if (!held.isEmpty())
        QDir::setCurrent(held);
    return held;
}

} // namespace gitrun
