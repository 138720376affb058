#include "editors/attachablefile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace AttachableFile {

Kind classify(const QString &path)
{
    if (path.isEmpty())
        return Kind::Unusable;
    // QFileInfo follows links: a dangling one does not exist, and a FIFO or a device is
    // not a file. Nothing is opened here, so a FIFO cannot block.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return Kind::Unusable;
    if (info.size() > maxBytes)
        return Kind::TooBig;
    return isInlineName(info.fileName()) ? Kind::Inline : Kind::Other;
}

bool isInlineName(const QString &fileName)
{
    static const QRegularExpression inlineSuffix(QStringLiteral("^(jpg|jpeg|mp4|png)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return inlineSuffix.match(QFileInfo(fileName).suffix()).hasMatch();
}

QString forLog(const QString &path)
{
    constexpr int maxChars = 300;
    QString out;
    for (const QChar c : path.left(maxChars)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (path.size() > maxChars)
        out += QStringLiteral("...");
    return out;
}

} // namespace AttachableFile
