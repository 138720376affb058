#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHttpPart>
#include <QString>

// What the service answers to a gallery upload, shared by the picture and the
// video upload.
struct SharedUpload
{
    QString hash;
    QString url;
    QString sharedUrl;
    int id = -1;
    bool shared = true;
    QDateTime date; // local time of the reply

    // The public link when shared, else the file address.
    QString link() const { return shared ? sharedUrl : url; }
    // Reads a reply; a body that is not JSON changes nothing.
    void read(const QByteArray &body);
    // The "is_shared" form part, "1" or "0".
    QHttpPart sharedPart() const;
    // "first_errors" → "img" of an error body; false when it is not JSON.
    static bool uploadError(const QByteArray &body, QString *message);
};
