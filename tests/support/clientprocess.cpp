/*
 * Prepares, starts and stops the client as a separate process. The path given to the first
 * function is what the start passes on after --deployment, so a test writes that file first. The
 * environment is a changed copy, which leaves the test's own variables alone.
 */
#include "clientprocess.h"

#include <QFile>

bool writeClientDeployment(const QString& file, const QString& serverUrl,
                           const QString& settingsName, const QStringList& extraLines) {
    // One arg call fills both markers at once, so a "%20" inside serverUrl is not taken for a
    // marker.
    QString text = QStringLiteral(
                       "[deployment]\nserver_a_url = %1\nserver_b_url = %1\n"
                       "settings_app_name = %2\n")
                       .arg(serverUrl, settingsName);
    for (const QString& line : extraLines) {
        text += line + QLatin1Char('\n');
    }
    QFile deployment(file);
    const QByteArray bytes = text.toUtf8();
    return deployment.open(QIODevice::WriteOnly) && deployment.write(bytes) == bytes.size();
}

QProcessEnvironment clientEnvironment(const QString& configHome, const QString& platform) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return environment;
}

std::unique_ptr<QProcess> startClientProcess(const QString& program, const QString& deploymentFile,
                                             const QProcessEnvironment& environment,
                                             QProcess::ProcessChannelMode channels) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(channels);
    process->start(program, {QStringLiteral("--deployment"), deploymentFile});
    if (!process->waitForStarted(10000)) {
        // Returning here destroys the QProcess, so the caller has nothing to stop.
        return nullptr;
    }
    return process;
}

void stopClientProcess(QProcess& program) {
    program.kill();
    // The wait also collects the killed child, so no zombie stays behind.
    program.waitForFinished(10000);
}
