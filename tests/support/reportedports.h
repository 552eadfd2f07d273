#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QString>

// Reads the "port N" lines that a loopback helper (the stub service, the logging proxy)
// prints on its standard output once it listens, until `count` of them have come, the
// process has ended, or `timeoutMs` have passed. Every other line it printed goes to
// *output, for the error that names what went wrong.
inline QList<quint16> readReportedPorts(QProcess& process, int count, int timeoutMs,
                                        QString* output) {
    QList<quint16> ports;
    const QDeadlineTimer deadline(timeoutMs);
    while (ports.size() < count && !deadline.hasExpired()) {
        if (!process.canReadLine()) {
            if (process.state() != QProcess::Running) {
                break;
            }
            process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            continue;
        }
        const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
        bool ok = false;
        const uint port = line.startsWith(QLatin1String("port ")) ? line.mid(5).toUInt(&ok) : 0;
        if (ok && port > 0 && port <= 0xFFFF) {
            ports.append(quint16(port));
        } else {
            *output += line + QLatin1Char('\n');
        }
    }
    return ports;
}
