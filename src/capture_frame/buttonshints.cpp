#include "capture_frame/buttonshints.h"

#include "app/uimetrics.h"

ButtonsHints::ButtonsHints(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("background-color: #dd000000; color: white; border-radius: %1px; "
                                 "padding-left: %2px; padding-right: %2px; padding-top: %3px; "
                                 "padding-bottom: %3px;")
                      .arg(uiMetric(2))
                      .arg(uiMetric(20))
                      .arg(uiMetric(5)));
    setHint(QStringLiteral("Rectangle (Q)"));
}

void ButtonsHints::setHint(const QString &text)
{
    setText(text);
    adjustSize();
}
