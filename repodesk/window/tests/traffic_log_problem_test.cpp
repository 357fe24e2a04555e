// A REPODESK_LOG that cannot be written is said in Memo1, where a program without standard
// error (Windows) shows it. REPODESK_LOG is read once per process: this binary holds this test only.
#include "common/output_view/output_view.h"
#include "credentials/credentials_file.h"
#include "repodesk/engine/http/traffic_log.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/testing/recording_prompts.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace repodesk {
namespace {

const QString kLogFile = QDir::temp().filePath(QStringLiteral("repodesk-no-such-folder-%1/traffic.log").arg(getpid()));
const bool kLogFileSet = qputenv("REPODESK_LOG", kLogFile.toLocal8Bit());

TEST(TrafficLogProblem, IsTheLastLineOfMemo1AfterTheAccounts)
{
    QTemporaryDir programDir;
    credentials::writeLinesAtomically(programDir.filePath("noenc-urls-pats.txt"),
                                      {"free text", "gitea-home", "https://gitea.example/api/v1", "zuvo", "t0k"});
    testing::RecordingPrompts prompts;
    TForm1 form({}, programDir.path(), prompts);
    const auto* memo = form.findChild<common::OutputView*>("Memo1");
    ASSERT_NE(memo, nullptr);
    const QString problem =
        "REPODESK_LOG: the traffic log cannot be written to \"" + kLogFile + "\": No such file or directory";
    EXPECT_EQ(trafficLogFileProblem(), problem);
    EXPECT_EQ(memo->text().split('\n'),
              QStringList({"gitea-home", "https://gitea.example/api/v1", "zuvo", "***", problem}));
}

} // namespace
} // namespace repodesk
