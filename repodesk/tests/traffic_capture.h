#pragma once
// Every entry written to the HTTP traffic log (category "repodesk.http") while it lives.
#include <QStringList>
#include <QtGlobal>

namespace repodesk::testing {

class TrafficCapture {
public:
    TrafficCapture() { previous_ = qInstallMessageHandler(&TrafficCapture::handle); }
    ~TrafficCapture() { qInstallMessageHandler(previous_); }
    static QStringList& entries()
    {
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (qstrcmp(context.category, "repodesk.http") == 0)
            entries() << message;
    }
    QtMessageHandler previous_;
};

} // namespace repodesk::testing
