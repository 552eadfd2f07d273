#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// The keyword-client program started as a user starts it, for the tests that run the real
// program: a deployment file of the test's own, a settings folder of the test's own, and
// the program's path handed in by the test (its KC_CLIENT_PATH).

// Writes a deployment file that points servers A and B at serverUrl and names the settings
// settingsName, then the extra lines given ("key = value"), each ended by a line break.
// Returns false when the file cannot be written.
bool writeClientDeployment(const QString& file, const QString& serverUrl,
                           const QString& settingsName, const QStringList& extraLines = {});

// This process's environment with the program's settings folder (XDG_CONFIG_HOME) and Qt
// platform (QT_QPA_PLATFORM) set; the test changes it further as it needs.
QProcessEnvironment clientEnvironment(const QString& configHome,
                                      const QString& platform = QStringLiteral("offscreen"));

// Starts program with "--deployment deploymentFile" in that environment. The program's
// stderr goes to the test's own unless channels say otherwise. Null when the program has
// not started within ten seconds; the caller owns the process.
std::unique_ptr<QProcess> startClientProcess(
    const QString& program, const QString& deploymentFile, const QProcessEnvironment& environment,
    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);

// Kills the program and waits up to ten seconds for it to end.
void stopClientProcess(QProcess& program);
