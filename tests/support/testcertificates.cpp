/*
 * Runs a Python script once, in the constructor, to fill a temporary folder, and from then on only
 * builds paths into that folder. The path methods do not check that a file exists, so ask
 * isValid() first. A separate guard changes one environment variable and restores it when it ends.
 */
#include "testcertificates.h"

#include <QProcess>

namespace {

constexpr int kMakeTimeoutMs = 60000;

QString baseName(TestCertificate which) {
    switch (which) {
        case TestCertificate::Valid:
            return QStringLiteral("valid");
        case TestCertificate::Expired:
            return QStringLiteral("expired");
        case TestCertificate::OtherHost:
            return QStringLiteral("otherhost");
        case TestCertificate::SelfSigned:
            return QStringLiteral("selfsigned");
    }
    return {};
}

}  // namespace

TestCertificates::TestCertificates() {
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder for the certificates");
        return;
    }
    QProcess maker;
    maker.setProcessChannelMode(QProcess::MergedChannels);
    maker.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(KC_TEST_CERTS_SCRIPT), m_folder.path()});
    // waitForFinished() is also false when the interpreter never started, so this one test covers
    // a failed start, a time-out, a crash and a non-zero exit.
    if (!maker.waitForFinished(kMakeTimeoutMs) || maker.exitStatus() != QProcess::NormalExit ||
        maker.exitCode() != 0) {
        m_error = QStringLiteral("the test certificates were not made: %1 %2")
                      .arg(maker.errorString(), QString::fromLocal8Bit(maker.readAll()).trimmed());
        // After a time-out the script still runs; it has to be gone before the QProcess is
        // destroyed. Otherwise this does nothing.
        maker.kill();
        maker.waitForFinished();
    }
}

QString TestCertificates::caFile() const {
    return m_folder.filePath(QStringLiteral("ca.pem"));
}

QString TestCertificates::caDir() const {
    return m_folder.filePath(QStringLiteral("cadir"));
}

QString TestCertificates::certificate(TestCertificate which) const {
    return m_folder.filePath(baseName(which) + QStringLiteral(".pem"));
}

QString TestCertificates::key(TestCertificate which) const {
    return m_folder.filePath(baseName(which) + QStringLiteral(".key"));
}

QStringList TestCertificates::tlsArguments(TestCertificate which) const {
    return {QStringLiteral("--tls"), certificate(which), key(which)};
}

EnvironmentVariable::EnvironmentVariable(const char* name, const std::optional<QByteArray>& value)
    : m_name(name) {
    // qgetenv() alone gives an empty array both for an unset variable and for an empty one;
    // m_previous stays without a value only for the unset one.
    if (qEnvironmentVariableIsSet(name)) {
        m_previous = qgetenv(name);
    }
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

// Guards of the same name must end in reverse order, as nested scopes do, or an outer guard's
// value would outlive it.
EnvironmentVariable::~EnvironmentVariable() {
    if (m_previous) {
        qputenv(m_name.constData(), *m_previous);
    } else {
        qunsetenv(m_name.constData());
    }
}
