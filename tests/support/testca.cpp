#include "testca.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>

namespace {
bool openssl(const QStringList &args, const QString &workDir, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start("openssl", args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000) ||
        p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error =
                "openssl " + args.join(' ') + ": " + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}
} // namespace

TestCa::TestCa() : m_dir(QDir::tempPath() + "/tavo-ca-XXXXXX") {}

bool TestCa::makeCa(const QString &name, const QString &subject, QString *error)
{
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", name + ".key", "-out", name + ".crt", "-days", "30",
                    "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"},
                   m_dir.path(), error);
}

bool TestCa::makeServer(const QString &ca, const QString &name, QString *error)
{
    QFile ext(m_dir.filePath("server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
              "basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n");
    ext.close();
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=127.0.0.1"},
                   m_dir.path(), error) &&
           openssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-out", name + ".crt", "-days", "30", "-extfile",
                    "server.ext"},
                   m_dir.path(), error);
}

bool TestCa::create(QString *error)
{
    if (!m_dir.isValid()) {
        if (error)
            *error = "no temporary folder";
        return false;
    }
    return makeCa("ca", "/CN=Tavo Test CA", error) && makeServer("ca", "server", error) &&
           makeCa("rogue-ca", "/CN=Untrusted Test CA", error) &&
           makeServer("rogue-ca", "rogue-server", error);
}

QList<QSslCertificate> TestCa::caCertificates() const
{
    return QSslCertificate::fromPath(caCertFile(), QSsl::Pem);
}

void TestCa::trustInProcess() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(caCertificates());
    QSslConfiguration::setDefaultConfiguration(conf);
}
