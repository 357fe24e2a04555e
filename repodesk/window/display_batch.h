#pragma once
// A listing writes thousands of lines to Memo1 and a caption per repository to its labels.
// Each caption change lays the label out again and each line costs a conversion, so a page's
// lines and captions are gathered (on the listing's thread) and shown in one go.
#include <QString>
#include <utility>
#include <vector>

class QLabel;

namespace common {
class OutputView;
}

namespace repodesk {

class DisplayBatch {
public:
    void addLine(const QString& line);
    // The memo's whole text becomes text (empty text: no lines at all).
    void replaceAll(const QString& text);
    // The label's caption, as common::setCaption sets it. Only named here: shown by showIn.
    void setCaption(QLabel* label, const QString& text);
    // What a later batch gathered, as if it had been written here.
    void add(DisplayBatch&& later);
    // Shows what was gathered, on the window's thread, and starts empty again.
    void showIn(common::OutputView* memo);

private:
    bool replace_ = false; // the memo's earlier text goes
    // Each line ended by a line feed, in one buffer a batch; the batches added are kept as
    // they came, since joining megabytes of text would copy it all again.
    std::vector<QString> lines_;
    std::vector<std::pair<QLabel*, QString>> captions_;
};

} // namespace repodesk
