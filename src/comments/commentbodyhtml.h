#pragma once

#include "comments/attachmentinfo.h"

#include <QList>
#include <QMap>
#include <QString>

// The comment body the editors write: the rich input's HTML export turned into one
// top-level div per line and per attachment, and the attachment templates.
class CommentBodyHtml
{
public:
    // The body from the input's export, with markers replaced by their HTML.
    static QString pipeline(const QString &exported, const QMap<QString, QString> &markers);
    // One line of the body as divs: text parts and attachment templates each get a
    // top-level div of their own.
    static QString plainTextToDivs(const QString &line);

    // Attachment-list entries (each ends with a line break, except a captioned video).
    static QString imageAttachmentHtml(const AttachmentInfo &info);
    static QString videoAttachmentHtml(const AttachmentInfo &info);
    static QString fileAttachmentHtml(const AttachmentInfo &info);
    // Inline entries, with the caption of the chip.
    static QString inlineImageHtml(const AttachmentInfo &info, const QString &caption);
    static QString inlineVideoHtml(const AttachmentInfo &info, const QString &caption);

    // What is sent: the attachment list put before "</body>" and separators marked
    // read-only. Empty (nothing to send) when the input has no text and there are no
    // attachments.
    static QString assembleForSending(const QString &body, const QString &plainText,
                                      const QList<AttachmentInfo> &attachments);

    // The pipeline's steps on empty lines, for their own checks.
    static QString removeLeadingEmptyLines(const QString &html);
    static QString removeTrailingEmptyLines(const QString &html);
};
