#pragma once

#include <QByteArray>
#include <QString>

// The access token of the service. It lives in the desktop keyring (Secret Service);
// only when no keyring answers is it kept scrambled in the settings file
// ("Authentication"/"access_token"), and that file is then readable by its owner only.
// The token is never logged.
class AccessToken
{
public:
    AccessToken();

    const QString &value() const { return m_token; }
    bool isEmpty() const { return m_token.isEmpty(); }

    // Reads the stored token: the keyring first, else the settings file. A token found in
    // the file while a keyring answers is moved into the keyring. After a sign-out that
    // could not reach the keyring ("Authentication"/"signed_out" in the settings file) no
    // token is used; the keyring's entry is deleted as soon as the keyring answers.
    void load();
    // Takes a new token and stores it.
    void set(const QString &token);
    void save();
    // Sign-out: forgets the token in memory, in the keyring and in the settings file; when
    // the keyring does not answer, marks the settings file as signed out.
    void remove();

    // Whether the last keyring operation got an answer from a keyring.
    bool keyringAvailable() const { return m_keyringAvailable; }

    static QByteArray scramble(const QByteArray &data);
    static QByteArray encode(const QByteArray &data);
    static QByteArray decode(const QByteArray &data);

    // How long a keyring operation may take before the keyring counts as absent.
    static void setKeyringTimeout(int ms);

private:
    QString m_token;
    bool m_keyringAvailable = false;
};
