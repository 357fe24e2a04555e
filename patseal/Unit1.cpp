#include "patseal/Unit1.h"

#include "common/core/secret_mask.h"
#include "common/widgets/app_frame.h"
#include "common/widgets/captions.h"
#include "common/widgets/prompts.h"
#include "credentials/credentials_file.h"
#include "ui_Unit1.h"

#include <QDir>

namespace patseal {
namespace {

const QString plainFileName = QStringLiteral("noenc-urls-pats.txt");
const QString cipherFileName = QStringLiteral("urls-pats.txt");
constexpr int linesPerRecord = 5;
constexpr int firstSecretLine = 2; // url, id and pat are enciphered
constexpr int tokenLine = 4;

} // namespace

TForm1::TForm1(common::Prompts& prompts, const common::CodePage& codePage, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), prompts_(prompts), codePage_(codePage), Codec1(codePage)
{
    ui->setupUi(this);
    common::setFormFont(this, QStringLiteral("Segoe UI"), 12);
    common::setCaption(ui->Label1, QStringLiteral("Status"));
    connect(ui->Encrypt, &QPushButton::clicked, this, common::guarded(this, &TForm1::EncryptClick));
}

TForm1::~TForm1() = default;

// File errors leave this handler as exceptions; its guard shows them in the error box
// and Label1 keeps its caption.
void TForm1::EncryptClick()
{
    const QString key = ui->Edit1->text();
    if (key.isEmpty()) {
        prompts_.message(this, QStringLiteral("input key string"));
        return;
    }
    const QStringList input =
        credentials::withoutComments(credentials::readLines(QDir::current().filePath(plainFileName), codePage_));
    Codec1.Password(key);

    // The tail after the last whole record is dropped.
    QStringList output;
    for (int r = 0; r < credentials::recordCount(input); ++r) {
        for (int j = 0; j < linesPerRecord; ++j) {
            const QString& line = input[r * linesPerRecord + j];
            if (j < firstSecretLine) {
                output << line;
                continue;
            }
            const QString cipherText = Codec1.EncryptAnsiString(line);
            output << cipherText;
            // Only characters the code page cannot hold come back changed.
            const QString result = Codec1.DecryptAnsiString(cipherText);
            if (result != line) {
                const bool secret = j == tokenLine;
                prompts_.message(this, QStringLiteral("no match:") + (secret ? common::masked(line) : line) +
                                           QStringLiteral(": ") + (secret ? common::masked(result) : result));
            }
        }
    }
    credentials::writeLinesAtomically(QDir::current().filePath(cipherFileName), output, codePage_);
    common::setCaption(ui->Label1, QStringLiteral("done"));
}

} // namespace patseal
