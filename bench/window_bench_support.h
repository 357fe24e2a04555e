#pragma once
// What the benchmarks that drive repodesk's window share.
#include "repodesk/window/Unit1.h"
#include "repodesk/window/prompts.h"

#include <QCoreApplication>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace bench {

// No modal window may open during a benchmark: messages go to the standard error stream.
class PrintingPrompts : public repodesk::Prompts {
public:
    void message(QWidget*, const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void error(QWidget*, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        lastError = text;
    }
    void explain(QWidget* parent, const QString& text, const QString&) override { message(parent, text); }
    bool askToStop(QWidget* parent, const QString& text, const QString&) override
    {
        message(parent, text);
        return true;
    }
    QString askKey(QWidget*) override { return {}; }
    QString chooseFile(QWidget*, const QString&, const QString&) override { return {}; }
    void showTimed(const QString&, const QString&) override {}
    bool openDocument(const QString&) override { return false; }

    QString lastError; // the error box's text, as the application frame shows a failure
};

// The window's operations run on a thread of their own: waits for the run's end with the
// window's events handled meanwhile, as the user waits.
inline void waitForRun(const repodesk::TForm1& form)
{
    while (form.isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Offscreen, the traffic log off (it would write every answer to the standard error
// stream) unless the caller chose otherwise, and the simulator's CA, which it writes
// into caDir, as the CA bundle. Before the QApplication and the first HTTP client.
inline void prepareWindowBenchmark(const QTemporaryDir& caDir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "repodesk.http.debug=false");
    setenv("CURL_CA_BUNDLE", qPrintable(caDir.path() + "/hostsim-ca.pem"), 1);
}

} // namespace bench
