#include "common/app_frame.h"
#include "repodesk/Unit1.h"
#include "repodesk/prompts.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    repodesk::QtPrompts prompts;
    return common::runApplication(argc, argv, prompts, [&]() -> std::unique_ptr<QWidget> {
        return std::make_unique<repodesk::TForm1>(QCoreApplication::arguments().mid(1),
                                                  QCoreApplication::applicationDirPath(), prompts);
    });
}
