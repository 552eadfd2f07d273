#include "stubservice.h"

#include "reportedports.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtDebug>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

// The log writes raw bytes as Latin-1 characters; this turns them back into the bytes.
QByteArray latin1Bytes(const QJsonValue& value) {
    return value.toString().toLatin1();
}

StubRequest parseLogLine(const QJsonObject& object) {
    StubRequest request;
    request.port = object.value(QLatin1String("port")).toInt();
    request.timeMs = static_cast<qint64>(object.value(QLatin1String("time_ms")).toDouble());
    request.method = object.value(QLatin1String("method")).toString();
    request.path = object.value(QLatin1String("path")).toString();
    request.target = object.value(QLatin1String("target")).toString();
    for (const QJsonValue& pair : object.value(QLatin1String("headers")).toArray()) {
        const QJsonArray nameAndValue = pair.toArray();
        request.headers.append({latin1Bytes(nameAndValue.at(0)), latin1Bytes(nameAndValue.at(1))});
    }
    request.body = latin1Bytes(object.value(QLatin1String("body")));
    request.hasDecoded = object.contains(QLatin1String("decoded"));
    request.decoded = object.value(QLatin1String("decoded")).toString();
    return request;
}

}  // namespace

QByteArray StubRequest::header(const QByteArray& name) const {
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool StubRequest::hasHeader(const QByteArray& name) const {
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

StubService::StubService(const QStringList& extraArgs, const QString& contentDir, int ports) {
    if (!m_logDir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder for the request log");
        return;
    }
    const int baseAt = extraArgs.indexOf(QLatin1String("--base"));
    if (baseAt >= 0 && baseAt + 1 < extraArgs.size()) {
        m_base = extraArgs.at(baseAt + 1);
    }
    if (extraArgs.contains(QLatin1String("--tls"))) {
        m_scheme = QStringLiteral("https");
    }

    QStringList arguments{QStringLiteral("--content"), contentDir, QStringLiteral("--log"),
                          logPath()};
    for (int i = 0; i < ports; ++i) {
        arguments << QStringLiteral("--port") << QStringLiteral("0");
    }
    arguments << extraArgs;

    // Error lines come through the same channel, so a failed start can say why.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The service ends with the test, however the test ends: a test that dies without its
    // destructors (a crash, a sanitizer's report) would otherwise leave it running with the
    // descriptors it inherited (the web engine's among them), and ctest would wait for the
    // test's output until its time-out.
    const pid_t test = getpid();
    m_process.setChildProcessModifier([test] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test) {
            _exit(1);  // the test was gone before the line above took effect
        }
    });
    m_process.start(programPath(), arguments);
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(programPath(), m_process.errorString());
        return;
    }
    m_started = true;

    QString output;
    m_ports = readReportedPorts(m_process, ports, kStartTimeoutMs, &output);
    if (m_ports.size() < ports) {
        output += QString::fromLocal8Bit(m_process.readAll());
        m_error = QStringLiteral("the stub service reported %1 of %2 ports: %3")
                      .arg(m_ports.size())
                      .arg(ports)
                      .arg(output.trimmed());
        m_ports.clear();
        stop();
    }
}

StubService::~StubService() {
    stop();
}

bool StubService::isRunning() const {
    return !m_ports.isEmpty() && m_process.state() == QProcess::Running;
}

quint16 StubService::port(int i) const {
    return i >= 0 && i < m_ports.size() ? m_ports.at(i) : 0;
}

QString StubService::baseUrl(int i, const QString& host) const {
    if (port(i) == 0) {
        return {};
    }
    return QStringLiteral("%1://%2:%3%4").arg(m_scheme, host).arg(port(i)).arg(m_base);
}

QString StubService::logPath() const {
    return m_logDir.filePath(QStringLiteral("requests.log"));
}

QList<StubRequest> StubService::requests() const {
    QList<StubRequest> requests;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return requests;
    }
    const QByteArray all = file.readAll();
    qsizetype start = 0;
    // Only complete lines: the stub may be half-way through writing the last one.
    for (qsizetype end = all.indexOf('\n'); end >= 0; end = all.indexOf('\n', start)) {
        QByteArray line = all.mid(start, end - start);
        start = end + 1;
        // Qt's JSON reader drops a U+FEFF that starts a string value, as if it were a
        // byte-order mark; the same character written as an escape it keeps. In the stub's
        // well-formed UTF-8 these three bytes are always that character, and always inside
        // a string, so the swap changes nothing else.
        line.replace("\xEF\xBB\xBF", "\\uFEFF");
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning("StubService: unreadable log line: %s", line.constData());
            continue;
        }
        requests.append(parseLogLine(document.object()));
    }
    return requests;
}

int StubService::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(kStopTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(kStopTimeoutMs);
            m_killed = true;
        }
    }
    if (!m_started || m_killed || m_process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return m_process.exitCode();
}

QString StubService::demoContentDir() {
    return QStringLiteral(KC_STUB_DEMO_DIR);
}

QString StubService::programPath() {
    return QStringLiteral(KC_STUB_SERVICE_PATH);
}

int countOf(const QList<StubRequest>& requests, const QString& ending) {
    int count = 0;
    for (const StubRequest& request : requests) {
        count += request.path.endsWith(ending) ? 1 : 0;
    }
    return count;
}

QStringList StubService::resourcesAsked() const {
    QStringList names;
    for (const StubRequest& request : requests()) {
        names.append(request.path.startsWith(m_base) ? request.path.mid(m_base.size())
                                                     : request.path);
    }
    return names;
}

QStringList StubService::clientResourcesAsked() const {
    QStringList names = resourcesAsked();
    names.removeIf([](const QString& name) {
        return name != QLatin1String("list.txt") && !name.endsWith(QLatin1String(".asp"));
    });
    return names;
}
