#include "editors/inlineobjectformat.h"

#include <QTextBlock>
#include <QTextDocument>

namespace InlineObjectFormat {

QTextCharFormat attachmentObjectFormat(QWidget *widget)
{
    QTextCharFormat format;
    format.setObjectType(AttachmentObjectType);
    format.setProperty(ObjectWidgetProperty, QVariant::fromValue(QPointer<QWidget>(widget)));
    return format;
}

QTextCharFormat lineObjectFormat()
{
    QTextCharFormat format;
    format.setObjectType(LineObjectType);
    format.setProperty(LineMarkProperty, lineMark);
    return format;
}

QPointer<QWidget> objectWidget(const QTextFormat &format)
{
    const QVariant v = format.property(ObjectWidgetProperty);
    const int type = qMetaTypeId<QPointer<QWidget>>();
    if (v.userType() == type)
        return v.value<QPointer<QWidget>>();
    QVariant converted = v;
    if (v.isValid() && converted.convert(type))
        return converted.value<QPointer<QWidget>>();
    return nullptr;
}

bool isLineObject(const QTextFormat &format)
{
    return format.objectType() == LineObjectType && format.intProperty(LineMarkProperty) != 0;
}

QList<Placed> attachmentObjects(const QTextDocument *document)
{
    QList<Placed> found;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != AttachmentObjectType)
                continue;
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                if (text.at(i) == QChar::ObjectReplacementCharacter)
                    found.append({fragment.position() + i, objectWidget(format)});
            }
        }
    }
    return found;
}

int positionOf(const QTextDocument *document, const QWidget *widget)
{
    if (!widget)
        return -1;
    for (const Placed &p : attachmentObjects(document)) {
        if (p.widget == widget)
            return p.position;
    }
    return -1;
}

} // namespace InlineObjectFormat
