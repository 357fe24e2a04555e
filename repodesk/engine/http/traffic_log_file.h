#pragma once
// A file that takes the traffic log's entries as they come (the one REPODESK_LOG names), so
// the log can be read where a program has no standard error, as on Windows.
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <mutex>

namespace repodesk {

class TrafficLogFile {
public:
    // Opens path for appending; a new file is readable and writable by its owner only, since
    // it holds the names, addresses and answers of the user's accounts. An empty path opens
    // nothing and is no problem.
    explicit TrafficLogFile(const QString& path);
    TrafficLogFile(const TrafficLogFile&) = delete;
    TrafficLogFile& operator=(const TrafficLogFile&) = delete;

    bool isOpen() const { return file_.isOpen(); }
    // Why the file cannot be written, naming it; empty when it is open or none was named.
    const QString& problem() const { return problem_; }

    // Appends the entry and a line feed, flushed at once, so that the file is whole whenever
    // the program ends. From any thread.
    void write(QByteArrayView entry);

private:
    std::mutex mutex_;
    QFile file_;
    QString problem_;
};

} // namespace repodesk
