#include "common/core/core_dumps.h"
#include "common/widgets/app_frame.h"
#include "common/widgets/prompts.h"
#include "patseal/Unit1.h"

int main(int argc, char** argv)
{
    // Tokens and the key are in memory in clear text.
    common::forbidCoreDumps();
    common::QtPrompts prompts;
    return common::runApplication(
        argc, argv, prompts, [&]() -> std::unique_ptr<QWidget> { return std::make_unique<patseal::TForm1>(prompts); });
}
