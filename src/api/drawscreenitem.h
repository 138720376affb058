#pragma once

#include <QDateTime>
#include <QString>

// One picture the user uploaded to the gallery.
struct DrawScreenItem
{
    QString id; // decimal text
    QString url;
    QDateTime created; // local time; invalid when the service sent none
};
