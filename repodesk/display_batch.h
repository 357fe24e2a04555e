#pragma once
// A listing writes thousands of lines to Memo1 and a caption per repository to its
// labels. Each change lays the widget out again, and the window does not repaint
// until the listing ends anyway, so while a Scope is open the lines and captions are
// gathered and shown in one go when the outermost Scope closes (also when an exception
// leaves it, so nothing written before a failure is lost).
//
// The lines of one paragraph (a repository's details) are joined by line separators
// into one text block: the text reads the same, line for line, but the memo's document
// builds a tenth of the blocks, which is most of the cost of showing 10,000 repositories.
#include <QString>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace repodesk {

class DisplayBatch {
public:
    class Scope {
    public:
        Scope(DisplayBatch& batch, QPlainTextEdit* memo);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DisplayBatch& batch_;
        QPlainTextEdit* memo_;
    };

    // Lines added after this start a new paragraph.
    void startParagraph() { newParagraph_ = true; }
    void addLine(const QString& line);
    // The memo's whole text becomes text (empty text: no lines at all).
    void replaceAll(const QString& text);
    // The label's caption, as common::setCaption sets it.
    void setCaption(QLabel* label, const QString& text);

private:
    void show(QPlainTextEdit* memo);

    int depth_ = 0;
    bool replace_ = false;  // the memo's earlier text goes
    bool added_ = false;    // lines were added after any replacement
    bool newParagraph_ = true;
    bool hasLines_ = false;  // text_ holds at least one line (maybe an empty one)
    QString text_;
    std::vector<std::pair<QLabel*, QString>> captions_;
};

}  // namespace repodesk
