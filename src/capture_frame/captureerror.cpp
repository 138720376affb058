#include "capture_frame/captureerror.h"

#include "widgets/infodialog.h"

#include <QDebug>

void showCaptureError(QPointer<InfoDialog> &open, QWidget *parent, const QString &text)
{
    qDebug().noquote() << text;
    if (open)
        return;
    qInfo() << "CaptureFrame:: show error dialog";
    open = new InfoDialog(parent);
    open->setText(text);
    open->show();
}
