#include "repodesk/engine/http/traffic_log_file.h"

#include <QDir>

namespace repodesk {

TrafficLogFile::TrafficLogFile(const QString& path) : file_(path)
{
    if (path.isEmpty())
        return;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        problem_ = QStringLiteral("REPODESK_LOG: the traffic log cannot be written to \"%1\": %2")
                       .arg(QDir::toNativeSeparators(path), file_.errorString());
}

void TrafficLogFile::write(QByteArrayView entry)
{
    const std::lock_guard lock(mutex_);
    if (!file_.isOpen())
        return;
    // A full disk loses entries; the requests go on.
    file_.write(entry.data(), entry.size());
    file_.write("\n", 1);
    file_.flush();
}

} // namespace repodesk
