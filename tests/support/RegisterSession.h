// The file commands wired to test doubles: a temporary application folder with the sample
// classifiers, a scripted operator, a recording view and progress. The application folder is
// the current working folder while the session lives, so "Error.txt" lands there.
#pragma once

#include "app/RegisterCommands.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/RecordingProgress.h"
#include "support/RecordingView.h"
#include "support/ScriptedOperator.h"

#include <QDir>

namespace veritan::test {

class RegisterSession
{
public:
    RegisterSession()
        : classifiers(app.loadClassifiers()), location(app.location()),
          commands(state, classifiers, location, op, progress, view),
          m_previousDir(QDir::currentPath())
    {
        QDir::setCurrent(app.appDir());
    }
    ~RegisterSession() { QDir::setCurrent(m_previousDir); }
    RegisterSession(const RegisterSession&) = delete;
    RegisterSession& operator=(const RegisterSession&) = delete;

    // Writes a register file of the application folder and opens it.
    bool openWith(const QString& name, const QByteArray& bytes)
    {
        writeBytes(app.path(name), bytes);
        return commands.openPath(app.path(name));
    }

    TempApp app;
    Classifiers classifiers;
    SettingsLocation location;
    RegisterState state;
    ScriptedOperator op;
    RecordingProgress progress;
    RecordingView view;
    RegisterCommands commands;

private:
    QString m_previousDir;
};

} // namespace veritan::test
