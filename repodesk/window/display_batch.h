#pragma once
// A listing writes thousands of lines to Memo1 and a caption per repository to its
// labels. Each caption change lays the label out again, so while a Scope is open the
// lines and captions are gathered and shown in one go when the outermost Scope closes
// (also when an exception leaves it, so nothing written before a failure is lost).
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QLabel;

namespace common {
class OutputView;
}

namespace repodesk {

class DisplayBatch {
public:
    class Scope {
    public:
        Scope(DisplayBatch& batch, common::OutputView* memo);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DisplayBatch& batch_;
        common::OutputView* memo_;
    };

    void addLine(const QString& line);
    // The memo's whole text becomes text (empty text: no lines at all).
    void replaceAll(const QString& text);
    // The label's caption, as common::setCaption sets it.
    void setCaption(QLabel* label, const QString& text);

private:
    void show(common::OutputView* memo);

    int depth_ = 0;
    bool replace_ = false; // the memo's earlier text goes
    QStringList lines_;
    std::vector<std::pair<QLabel*, QString>> captions_;
};

} // namespace repodesk
