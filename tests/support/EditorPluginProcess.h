#pragma once

#include <QProcess>
#include <QString>

#include <string>

namespace Halvoren::Test {

// Drives the plug-in process (EditorPlugin.cpp): one command, one answer line.
class EditorPluginProcess {
public:
    EditorPluginProcess()
    {
        process.setProgram(QString::fromUtf8(HALVOREN_EDITOR_PLUGIN));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        process.waitForStarted();
    }

    ~EditorPluginProcess() { Stop(); }

    // The answer without its trailing newline; "error ..." when the process is gone.
    std::string Send(const std::string& command)
    {
        SendWithoutAnswer(command);
        return Answer();
    }

    // For a command that runs while the test works: Answer() collects its answer later.
    void SendWithoutAnswer(const std::string& command)
    {
        if (process.state() != QProcess::Running)
            return;
        process.write((command + "\n").c_str());
        process.waitForBytesWritten();
    }

    std::string Answer()
    {
        if (process.state() != QProcess::Running)
            return "error not running";
        while (!process.canReadLine())
            if (!process.waitForReadyRead(30000))
                return "error no answer";
        return process.readLine().trimmed().toStdString();
    }

    // The plug-in stops as an application that quits does: its objects stay behind.
    void Stop()
    {
        if (process.state() == QProcess::Running) {
            process.write("quit\n");
            process.waitForBytesWritten();
            if (!process.waitForFinished(30000))
                process.kill();
        }
    }

    // For a process busy with a long command (play): it is ended, not asked.
    void Kill()
    {
        if (process.state() == QProcess::Running) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

private:
    QProcess process;
};

} // namespace Halvoren::Test
