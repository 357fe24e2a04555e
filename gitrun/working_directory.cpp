#include "gitrun/working_directory.h"

#include "common/core/codepage.h"
#include "gitrun/directory_part.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace gitrun {

WorkingDirectory enterWorkingDirectory(const QStringList& arguments)
{
    const QString directory =
        arguments.isEmpty() ? QDir::toNativeSeparators(QDir::currentPath()) : directoryPart(arguments.first());
    const common::CodePage& codePage = common::CodePage::ansi();
    const QString held = codePage.toUnicode(codePage.fromUnicode(directory));
    if (held.isEmpty())
        return {held, {}};
    std::error_code error;
    std::filesystem::current_path(std::filesystem::path(QFile::encodeName(held).toStdString()), error);
    if (!error)
        return {held, {}};
    return {held, QStringLiteral("Cannot enter the working directory \"%1\": %2")
                      .arg(held, QString::fromLocal8Bit(error.message()))};
}

} // namespace gitrun
