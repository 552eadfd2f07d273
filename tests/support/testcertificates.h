#pragma once

// Certificates for tests of https:// servers, made afresh for each test run by the one
// maker the Python tests use too (testcerts.py, with the openssl command line tool), in a
// temporary folder that goes with the object.
//
// The set: a test authority that no system trusts (caFile(), and caDir() holding it under
// its subject hash), and a certificate and key for a server on 127.0.0.1 of each kind:
// - Valid: issued by the test authority for 127.0.0.1 and localhost, in date;
// - Expired: the same, but out of date;
// - OtherHost: issued by the authority, in date, for other.example only;
// - SelfSigned: for 127.0.0.1 and localhost, signed by its own key.
// isValid() says whether they were made; errorText() then says why not.
//
// Typical use:
//     TestCertificates certificates;
//     QVERIFY2(certificates.isValid(), qPrintable(certificates.errorText()));
//     StubService stub(certificates.tlsArguments(TestCertificate::Valid));
//     EnvironmentVariable trust("SSL_CERT_FILE", certificates.caFile().toLocal8Bit());

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

enum class TestCertificate { Valid, Expired, OtherHost, SelfSigned };
Q_DECLARE_METATYPE(TestCertificate)

class TestCertificates {
public:
    TestCertificates();

    bool isValid() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    QString caFile() const;
    QString caDir() const;
    QString certificate(TestCertificate which) const;
    QString key(TestCertificate which) const;
    // The stub service's arguments to serve HTTPS with that certificate and its key.
    QStringList tlsArguments(TestCertificate which) const;

private:
    QTemporaryDir m_folder;
    QString m_error;
};

// Sets an environment variable for its lifetime (nothing: unset) and puts back what was
// there before, set or not.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::optional<QByteArray>& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_previous;
};
