#include "api/accesstoken.h"

#include "app/appconfig.h"
#include "app/seeds.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <qt5keychain/keychain.h>

#include <atomic>
#include <memory>

namespace {

const QString kGroup = QStringLiteral("Authentication");
const QString kKey = QStringLiteral("access_token");
// Set by a sign-out whose keyring delete got no answer: the keyring's entry is stale.
const QString kSignedOut = QStringLiteral("signed_out");

std::atomic<int> keyringTimeoutMs{5000};

enum class KeyringResult
{
    Ok,
    NotFound,
    Unavailable
};

QString keyringService()
{
    const QString app = QCoreApplication::applicationName();
    return app.isEmpty() ? QStringLiteral("Tavo") : app;
}

// Runs a keychain job to its end with a local event loop, bounded in time. A job that does
// not answer in time is left to finish (and delete itself) on its own.
KeyringResult runJob(QKeychain::Job *job)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(kKey);

    struct Outcome
    {
        bool done = false;
        QKeychain::Error error = QKeychain::NoError;
    };
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job *j) {
        outcome->done = true;
        outcome->error = j->error();
        loop.quit();
    });
    timer.start(keyringTimeoutMs.load());
    job->start();
    if (!outcome->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!outcome->done) {
        qWarning("access token: the keyring did not answer in time");
        return KeyringResult::Unavailable;
    }
    switch (outcome->error) {
    case QKeychain::NoError:
        return KeyringResult::Ok;
    case QKeychain::EntryNotFound:
        return KeyringResult::NotFound;
    default:
        qInfo("access token: no keyring (error %d)", int(outcome->error));
        return KeyringResult::Unavailable;
    }
}

KeyringResult keyringRead(QString *text)
{
    auto *job = new QKeychain::ReadPasswordJob(keyringService());
    auto captured = std::make_shared<QString>();
    QObject::connect(job, &QKeychain::Job::finished, [captured](QKeychain::Job *j) {
        if (j->error() == QKeychain::NoError)
            *captured = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
    });
    const KeyringResult r = runJob(job);
    if (r == KeyringResult::Ok)
        *text = *captured;
    return r;
}

KeyringResult keyringWrite(const QString &text)
{
    auto *job = new QKeychain::WritePasswordJob(keyringService());
    job->setTextData(text);
    return runJob(job);
}

KeyringResult keyringDelete()
{
    return runJob(new QKeychain::DeletePasswordJob(keyringService()));
}

void restrictToOwner(const QSettings &settings)
{
    AppConfig::makeOwnerOnlyFile(settings.fileName());
}

QByteArray storedValue()
{
    QSettings s;
    s.beginGroup(kGroup);
    return s.value(kKey).toByteArray();
}

void removeStoredValue()
{
    QSettings s;
    s.beginGroup(kGroup);
    if (!s.contains(kKey))
        return;
    s.remove(kKey);
    s.endGroup();
    s.sync();
}

bool signedOutMarked()
{
    QSettings s;
    s.beginGroup(kGroup);
    return s.value(kSignedOut, false).toBool();
}

void setSignedOutMark(bool on)
{
    QSettings s;
    s.beginGroup(kGroup);
    if (on == s.value(kSignedOut, false).toBool())
        return;
    if (on)
        s.setValue(kSignedOut, true);
    else
        s.remove(kSignedOut);
    s.endGroup();
    s.sync();
}

QString tokenFromStored(const QByteArray &stored)
{
    const QByteArray plain = AccessToken::decode(stored);
    if (plain.isEmpty())
        return QString();
    const int zero = plain.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? plain : plain.left(zero));
}

} // namespace

AccessToken::AccessToken()
{
    load();
}

void AccessToken::setKeyringTimeout(int ms)
{
    keyringTimeoutMs = ms;
}

QByteArray AccessToken::scramble(const QByteArray &data)
{
    QRandomGenerator gen{quint32(Seeds::accessToken())};
    QByteArray out(data);
    for (char &c : out)
        c = char(quint8(c) ^ quint8(gen.generate() >> 24));
    return out;
}

QByteArray AccessToken::encode(const QByteArray &data)
{
    return scramble(data).toBase64();
}

QByteArray AccessToken::decode(const QByteArray &data)
{
    return scramble(QByteArray::fromBase64(data));
}

void AccessToken::load()
{
    m_token.clear();
    if (signedOutMarked()) {
        // Signed out while the keyring was away: its entry is not used, only deleted.
        const KeyringResult r = keyringDelete();
        m_keyringAvailable = r != KeyringResult::Unavailable;
        if (m_keyringAvailable) {
            qInfo("access token: the sign-out reached the keyring");
            setSignedOutMark(false);
        }
        removeStoredValue();
        return;
    }
    QString fromKeyring;
    const KeyringResult r = keyringRead(&fromKeyring);
    m_keyringAvailable = r != KeyringResult::Unavailable;
    const QByteArray stored = storedValue();
    const QString fromFile = stored.isEmpty() ? QString() : tokenFromStored(stored);

    // A keyring save removes the file's value, so a value still in the file was written
    // while the keyring was away: it is the newer one.
    if (fromFile.isEmpty()) {
        if (r == KeyringResult::Ok)
            m_token = fromKeyring;
        if (!stored.isEmpty() && r != KeyringResult::Unavailable)
            removeStoredValue();
        return;
    }
    m_token = fromFile;
    if (r != KeyringResult::Unavailable && keyringWrite(m_token) == KeyringResult::Ok) {
        qInfo("access token: moved from the settings file into the keyring");
        removeStoredValue();
        return;
    }
    QSettings s;
    restrictToOwner(s);
}

void AccessToken::set(const QString &token)
{
    m_token = token;
    save();
}

void AccessToken::save()
{
    const KeyringResult r = keyringWrite(m_token);
    m_keyringAvailable = r != KeyringResult::Unavailable;
    // A new token replaces (keyring) or outranks (file) what a sign-out left behind.
    setSignedOutMark(false);
    if (r == KeyringResult::Ok) {
        removeStoredValue();
        return;
    }
    // No keyring: keep it scrambled in a file only its owner may read.
    QSettings s;
    restrictToOwner(s);
    s.beginGroup(kGroup);
    s.setValue(kKey, encode(m_token.toUtf8()));
    s.endGroup();
    s.sync();
    restrictToOwner(s);
}

void AccessToken::remove()
{
    m_token.clear();
    const KeyringResult r = keyringDelete();
    m_keyringAvailable = r != KeyringResult::Unavailable;
    // Without an answer the entry may still be there: the next start must not use it.
    setSignedOutMark(!m_keyringAvailable);
    removeStoredValue();
}
