#include "common/core/core_dumps.h"
#include "common/widgets/app_frame.h"
#include "common/widgets/first_expose.h"
#include "repodesk/window/TimedDlg.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/Unit2.h"
#include "repodesk/window/prompts.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Tokens and the key are in memory in clear text.
    common::forbidCoreDumps();
    repodesk::QtPrompts prompts;
    return common::runApplication(argc, argv, prompts, [&]() -> std::unique_ptr<QWidget> {
        const repodesk::CredentialsFolders folders(QCoreApplication::applicationDirPath(),
                                                   repodesk::userConfigFolder());
        auto form1 = std::make_unique<repodesk::TForm1>(QCoreApplication::arguments().mid(1), folders, prompts);
        // The application-wide key prompt and the timed dialog live as long as the main
        // window, which owns them. Nothing can open them before it is on screen, so they are
        // made once it is.
        repodesk::TForm1* owner = form1.get();
        common::afterFirstExpose(QCoreApplication::instance(), [owner, &prompts] {
            new repodesk::TForm2(owner);
            prompts.setTimedDialog(new repodesk::TTimedDialog(owner));
        });
        return form1;
    });
}
