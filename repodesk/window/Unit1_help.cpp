// F1: the README, where an installed program has it (<prefix>/share/doc/repodesk, beside the
// manual pages) or beside a portable copy, opened in the desktop's program for it.
#include "repodesk/window/Unit1.h"
#include "repodesk/window/prompts.h"

#include <QDir>
#include <QFileInfo>

namespace repodesk {

namespace {

QStringList readmePlaces(const QString& programFolder)
{
    const QDir folder(programFolder);
    return {QDir::cleanPath(folder.filePath(QStringLiteral("../share/doc/repodesk/README.md"))),
            folder.filePath(QStringLiteral("README.md"))};
}

} // namespace

void TForm1::showHelp()
{
    const QStringList places = readmePlaces(programFolder_);
    for (const QString& readme : places) {
        if (!QFileInfo(readme).isFile())
            continue;
        if (!prompts_.openDocument(readme))
            prompts_.message(this, QStringLiteral("No program opens %1.").arg(QDir::toNativeSeparators(readme)));
        return;
    }
    prompts_.message(this,
                     QStringLiteral("The README is not installed (looked for in %1). The manual page: man repodesk.")
                         .arg(QDir::toNativeSeparators(places.join(QStringLiteral(", ")))));
}

} // namespace repodesk
