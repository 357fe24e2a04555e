// Makes one git copy's mirror folder, prints its path and holds it until standard input
// closes (then removes it, as a copy that ends does) or the process is killed.
#include "repodesk/engine/migration/mirror_folder.h"

#include <QCoreApplication>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const repodesk::MirrorFolder folder;
    std::cout << (folder.isValid() ? folder.path() : folder.errorString()).toStdString() << std::endl;
    std::string rest;
    std::getline(std::cin, rest);
    return folder.isValid() ? 0 : 1;
}
