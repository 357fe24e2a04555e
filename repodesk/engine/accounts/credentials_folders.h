#pragma once
// Where repodesk looks for its credentials files: beside its own executable first, so
// a portable copy keeps its file with it, then in the user's configuration folder,
// where an installed copy finds it.
#include <QString>

namespace repodesk {

struct CredentialsFolders {
    // Implicit from one folder: only the folder beside the executable is looked in.
    CredentialsFolders(const QString& besideProgram, const QString& userConfig = QString())
        : besideProgram(besideProgram), userConfig(userConfig)
    {
    }

    QString besideProgram;
    QString userConfig; // empty: none
};

// $XDG_CONFIG_HOME/repodesk, or ~/.config/repodesk when the variable is unset.
QString userConfigFolder();

// Creates the folder (and what is missing above it) when it does not exist; the folder
// itself is made readable by its owner only, since it holds tokens. False on failure.
bool makePrivateFolder(const QString& path);

} // namespace repodesk
