#pragma once
// Memo1 receives thousands of lines during a listing. Adding them one at a time to
// the text widget lays the document out each time, so the lines are gathered while a
// Scope is open and shown in one go when the outermost Scope closes (also when an
// exception leaves it, so nothing written before a failure is lost).
#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace repodesk {

class MemoBatch {
public:
    class Scope {
    public:
        Scope(MemoBatch& batch, QPlainTextEdit* memo);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        MemoBatch& batch_;
        QPlainTextEdit* memo_;
    };

    void addLine(const QString& line);
    // The memo's whole text becomes text (empty text: no lines at all).
    void replaceAll(const QString& text);

private:
    void show(QPlainTextEdit* memo);

    int depth_ = 0;
    bool replace_ = false;  // the memo's earlier text goes
    bool added_ = false;   // lines were added after any replacement
    QStringList lines_;
};

}  // namespace repodesk
