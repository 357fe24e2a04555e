#pragma once
// The HTTP traffic log: one entry per block sent or received and per connection
// event, written to the logging category "repodesk.http" with every credential
// replaced by asterisks. The category's debug level is off by default. The same entries
// also go to the file that REPODESK_LOG names, whatever the category says.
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

// Whether entries go anywhere: the category's debug level is on, or REPODESK_LOG names a file
// that is open. Traffic that nobody reads need not be handed to the log.
bool trafficLogOn();

// Why the file REPODESK_LOG names cannot be written (also said once on standard error);
// empty when the variable is unset or the file is open.
QString trafficLogFileProblem();

} // namespace repodesk
