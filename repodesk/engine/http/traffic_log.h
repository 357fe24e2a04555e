#pragma once
// The HTTP traffic log: one entry per block sent or received and per connection
// event, written to the logging category "repodesk.http" with every credential
// replaced by asterisks. The category's debug level is off by default.
#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>

namespace repodesk {

Q_DECLARE_LOGGING_CATEGORY(lcHttp)

enum class TrafficDirection { sent, received, status };

// Replaces, byte for byte, the values of the "Authorization", "Proxy-Authorization" and
// "PRIVATE-TOKEN" header lines, of an "access_token" query parameter, and of the
// "auth_password" and "vcs_password" members of a JSON body by asterisks. The length
// stays the same, so a body masked as a whole can be logged in the blocks it is sent in.
QByteArray maskCredentials(QByteArrayView data);

// Writes one entry: time stamp, client name, direction and the data (masked here).
void logTraffic(const QString& client, TrafficDirection direction, QByteArrayView data);

} // namespace repodesk
