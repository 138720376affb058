// The comment body written from the input's text.
#include "editors/commenttextedit.h"

#include "comments/attachwidget.h"
#include "comments/commentbodyhtml.h"
#include "editors/inlineobjectformat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

using namespace InlineObjectFormat;

namespace {

struct ObjectAt
{
    int position;
    QTextCharFormat format;
};

// Every object character of the document, last first.
QList<ObjectAt> objectsFromTheEnd(const QTextDocument *document)
{
    QList<ObjectAt> found;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                if (text.at(i) == QChar::ObjectReplacementCharacter)
                    found.prepend({fragment.position() + i, fragment.charFormat()});
            }
        }
    }
    return found;
}

QString marker(int id)
{
    return QStringLiteral("_!~_%1_~!_").arg(id);
}

} // namespace

// Works on a copy of the document: each picture or video object becomes a marker for
// its template and each separator a rule, in place, so text beside an object stays
// and the input keeps its text, cursor and undo history.
QString CommentTextEdit::toCommentHtml() const
{
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    // A root frame unlike the document's default would be exported as a table.
    copy->setDocumentMargin(document()->documentMargin());
    QMap<QString, QString> markers;
    for (const ObjectAt &object : objectsFromTheEnd(copy.get())) {
        QTextCursor cursor(copy.get());
        cursor.setPosition(object.position);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QTextCharFormat plain = plainFormatAt(cursor);
        const QPointer<QWidget> widget = objectWidget(object.format);
        if (!widget) {
            const bool alone = cursor.block().text() == QString(QChar::ObjectReplacementCharacter);
            if (isLineObject(object.format) && alone) {
                // The rule takes the place of the whole line.
                cursor.select(QTextCursor::BlockUnderCursor);
                cursor.removeSelectedText();
            } else {
                cursor.removeSelectedText();
            }
            if (isLineObject(object.format))
                cursor.insertHtml(QStringLiteral("<hr />"));
            continue;
        }
        auto *chip = qobject_cast<AttachWidget *>(widget.data());
        const int key = chip ? chip->attachmentId() : -1;
        if (key == -1 || !m_attachments.contains(key)) {
            // Nothing to show: the object contributes nothing.
            cursor.removeSelectedText();
            continue;
        }
        const AttachmentInfo &record = m_attachments[key];
        const QString caption = chip->caption();
        QString html;
        if (record.isImage)
            html = CommentBodyHtml::inlineImageHtml(record, caption);
        else if (record.isVideo)
            html = CommentBodyHtml::inlineVideoHtml(record, caption);
        else if (record.id != -1 && !record.fileUrl.isEmpty())
            // Uploaded, but the service took it for neither: it goes as a file.
            html = CommentBodyHtml::fileAttachmentHtml(record).trimmed();
        const QString text = marker(record.id);
        markers.insert(text, html);
        cursor.insertText(text, plain);
    }
    return CommentBodyHtml::pipeline(copy->toHtml(), markers);
}
