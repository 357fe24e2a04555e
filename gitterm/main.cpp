#include "common/widgets/app_frame.h"
#include "common/widgets/prompts.h"
#include "gitterm/Unit1.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    common::QtPrompts prompts;
    return common::runApplication(argc, argv, prompts, []() -> std::unique_ptr<QWidget> {
        return std::make_unique<gitterm::TForm1>(QCoreApplication::arguments().mid(1));
    });
}
