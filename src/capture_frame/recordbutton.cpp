#include "capture_frame/recordbutton.h"

#include "app/uimetrics.h"

namespace {

const char *const glyphStyle =
    "QPushButton {background-color: %1; color: %2; border-radius: %5px; border-width: 0px; "
    "border-color: transparent; padding-top: 0px; padding-bottom: 0px ; padding-left: 0px; "
    "padding-right: 0px; } :hover {background-color: %3; color: %4; border-radius: %5px;}";

} // namespace

RecordButton::RecordButton(QChar glyph, const QString &hint, bool checkable, QWidget *parent)
    : QPushButton(parent), m_hint(hint)
{
    setCheckable(checkable);
    applyLook(this, QString::fromLatin1(glyphStyle));
    QFont f = font();
    f.setFamily(QStringLiteral("fontello"));
    f.setPixelSize(int(height() * 0.5) - uiMetric(2));
    setFont(f);
    setText(glyph);
}

void RecordButton::applyLook(QPushButton *button, const QString &styleTemplate)
{
    button->setFixedSize(uiMetric(50), uiMetric(50));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMouseTracking(true);
    button->setContentsMargins(0, 0, 0, 0);
    button->setStyleSheet(styleTemplate.arg(
        QColor(0, 0, 0, 191).name(QColor::HexArgb), QColor(0xdd, 0xdd, 0xdd).name(QColor::HexArgb),
        QColor(100, 100, 100, 200).name(QColor::HexArgb), QColor(Qt::white).name(QColor::HexArgb),
        QString::number(uiMetric(4))));
}
