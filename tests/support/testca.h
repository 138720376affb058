#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

// Certificates made with the openssl command at test time: a test CA with a
// server certificate for 127.0.0.1 and localhost, and a second, untrusted CA
// with a server certificate for the same names.
class TestCa
{
public:
    TestCa();

    // Makes all files; false (with the reason) when openssl failed.
    bool create(QString *error = nullptr);

    QString caCertFile() const { return m_dir.filePath("ca.crt"); }
    QString serverCertFile() const { return m_dir.filePath("server.crt"); }
    QString serverKeyFile() const { return m_dir.filePath("server.key"); }
    QString untrustedCaCertFile() const { return m_dir.filePath("rogue-ca.crt"); }
    QString untrustedServerCertFile() const { return m_dir.filePath("rogue-server.crt"); }
    QString untrustedServerKeyFile() const { return m_dir.filePath("rogue-server.key"); }

    QList<QSslCertificate> caCertificates() const;

    // Adds the test CA to the process-wide default TLS configuration.
    void trustInProcess() const;

private:
    bool makeCa(const QString &name, const QString &subject, QString *error);
    bool makeServer(const QString &ca, const QString &name, QString *error);

    QTemporaryDir m_dir;
};
