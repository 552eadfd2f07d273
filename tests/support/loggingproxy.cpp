/*
 * Runs a Python proxy as a child process and turns its log file back into request records. The
 * constructor starts the child, then reads its output until the port is known. A failure on that
 * way leaves the port at 0 and a text in m_error instead of throwing. Requests are read from the
 * file anew on each call, so nothing is cached between polls.
 */
#include "loggingproxy.h"

#include "reportedports.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 10000;

QString logPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("proxy.log"));
}

}  // namespace

LoggingProxy::LoggingProxy() {
    if (!m_logDir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder for the proxy's log");
        return;
    }
    // Merged channels put what Python writes to stderr into the output read below, and so into the
    // error text.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The proxy ends with the test, however the test ends (see StubService).
    const pid_t test = getpid();
    // This runs in the child before the proxy's program is loaded. The death signal covers only a
    // parent that ends after prctl, so the parent check catches one that ended earlier. The test's
    // pid is taken before the fork for that comparison.
    m_process.setChildProcessModifier([test] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test) {
            _exit(1);
        }
    });
    m_process.start(
        QStringLiteral("/usr/bin/python3"),
        {scriptPath(), QStringLiteral("--log"), logPath(m_logDir), QStringLiteral("--map"),
         QStringLiteral("%1=127.0.0.1").arg(QLatin1String(kServiceHost))});
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("cannot start the proxy: %1").arg(m_process.errorString());
        return;
    }
    QString output;
    const QList<quint16> ports = readReportedPorts(m_process, 1, kStartTimeoutMs, &output);
    // The reader accepts only ports from 1 up, so 0 can stand for "none reported".
    m_port = ports.value(0, 0);
    if (m_port == 0) {
        m_error = QStringLiteral("the proxy reported no port: %1")
                      .arg((output + QString::fromLocal8Bit(m_process.readAll())).trimmed());
    }
}

LoggingProxy::~LoggingProxy() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool LoggingProxy::isRunning() const {
    // The port stays set after the proxy ends, so the process state is checked as well.
    return m_port != 0 && m_process.state() == QProcess::Running;
}

QString LoggingProxy::address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QList<ProxyRequest> LoggingProxy::requests() const {
    QList<ProxyRequest> requests;
    QFile file(logPath(m_logDir));
    if (!file.open(QIODevice::ReadOnly)) {
        return requests;
    }
    const QByteArray all = file.readAll();
    qsizetype start = 0;
    // Only complete lines: the proxy may be half-way through writing the last one.
    for (qsizetype end = all.indexOf('\n'); end >= 0; end = all.indexOf('\n', start)) {
        const QJsonObject entry = QJsonDocument::fromJson(all.mid(start, end - start)).object();
        // With "ab\ncd" the first pass takes "ab" and moves start to 3; no further line break is
        // found, so "cd" waits for a later call.
        start = end + 1;
        requests.append({entry.value(QLatin1String("method")).toString(),
                         entry.value(QLatin1String("target")).toString(),
                         entry.value(QLatin1String("status")).toInt()});
    }
    return requests;
}

QStringList LoggingProxy::lines() const {
    QStringList lines;
    for (const ProxyRequest& request : requests()) {
        lines.append(request.method + QLatin1Char(' ') + request.target);
    }
    return lines;
}

QString LoggingProxy::scriptPath() {
    return QStringLiteral(KC_LOGGING_PROXY_PATH);
}
