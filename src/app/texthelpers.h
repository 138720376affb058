#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QString>

// "H:MM:SS" with at least two digits per field; empty for a negative duration.
QString formatDuration(int seconds);
// "d MMM", with " yyyy" when the year is not the current one; English month names.
QString formatShortDate(const QDateTime &dateTime, const QDate &today = QDate::currentDate());
// "yyyy-MM-ddTHH:mm:ss" in the date-time's own time spec, without a zone suffix.
QString formatIsoDateTime(const QDateTime &dateTime);
QString elideText(const QString &text, int width, const QFontMetrics &metrics);
// Takes its argument by value so that a temporary is changed in place.
QString capitalizeFirst(QString text);
// Marks the whole words of searchText in text, which is already HTML-escaped, with a
// coloured span; with 0 < maxLength < text length it first cuts an excerpt of maxLength
// characters around the first match. Entities and tags are never cut or marked inside.
QString highlightSearchWords(const QString &text, const QString &searchText, const QColor &color,
                             int maxLength);
