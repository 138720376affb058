#include "widgets/corner.h"

namespace CornerStyle {

QString declarations(int corners, int radius, const QString &separator)
{
    static const char *const names[] = {"top-left", "top-right", "bottom-left", "bottom-right"};
    const QString value = QString::number(qMax(0, radius));
    QString out;
    for (int i = 0; i < 4; ++i) {
        if (corners & (1 << i))
            out += QStringLiteral("border-%1-radius: %2px;").arg(QLatin1String(names[i]), value) +
                   separator;
    }
    return out;
}

} // namespace CornerStyle
