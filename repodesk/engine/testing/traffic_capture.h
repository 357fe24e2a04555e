#pragma once
// Every entry written to the HTTP traffic log (category "repodesk.http") while it lives;
// the log is switched on for that time, as QT_LOGGING_RULES="repodesk.http.debug=true" does.
#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

namespace repodesk::testing {

class TrafficCapture {
public:
    enum class Log { switchOn, leaveAsItIs };

    explicit TrafficCapture(Log log = Log::switchOn) : switched_(log == Log::switchOn)
    {
        previous_ = qInstallMessageHandler(&TrafficCapture::handle);
        if (switched_)
            QLoggingCategory::setFilterRules(QStringLiteral("repodesk.http.debug=true"));
    }
    ~TrafficCapture()
    {
        if (switched_)
            QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
    }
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
    bool switched_;
    QtMessageHandler previous_;
};

} // namespace repodesk::testing
