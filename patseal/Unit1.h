#pragma once
// patseal's main window. Controls and their jobs:
//   Edit1 the key, echoed as asterisks; Encrypt starts a run (EncryptClick);
//   Label1 "Status" until a run completes, then "done"; Codec1 enciphers the
//   secret lines and checks each by deciphering it again.
// A run reads noenc-urls-pats.txt from the current working directory and writes
// urls-pats.txt there.
#include "common/core/codepage.h"
#include "credentials/tcodec.h"

#include <QWidget>
#include <memory>

namespace common {
class Prompts;
}

namespace patseal {

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // codePage: the code page of both credentials files and of the cipher text.
    explicit TForm1(common::Prompts& prompts, const common::CodePage& codePage = common::CodePage::ansi(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

public slots:
    void EncryptClick();

private:
    std::unique_ptr<Ui::TForm1> ui;
    common::Prompts& prompts_;
    const common::CodePage& codePage_;
    credentials::TCodec Codec1;
};

} // namespace patseal
