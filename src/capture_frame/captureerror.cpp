#include "capture_frame/captureerror.h"

#include "widgets/infodialog.h"

#include <QDebug>
#include <QList>

#include <algorithm>

namespace {

// The boxes showCaptureError made, oldest first; closed ones read null.
QList<QPointer<InfoDialog>> &shownBoxes()
{
    static QList<QPointer<InfoDialog>> boxes;
    return boxes;
}

void dropClosedBoxes()
{
    QList<QPointer<InfoDialog>> &boxes = shownBoxes();
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [](const QPointer<InfoDialog> &box) { return box.isNull(); }),
                boxes.end());
}

} // namespace

void showCaptureError(QPointer<InfoDialog> &open, QWidget *parent, const QString &text)
{
    qDebug().noquote() << text;
    if (open)
        return;
    qInfo() << "CaptureFrame:: show error dialog";
    open = new InfoDialog(parent);
    open->setText(text);
    dropClosedBoxes();
    shownBoxes().append(open);
    open->show();
}

bool raiseCaptureErrors()
{
    dropClosedBoxes();
    InfoDialog *newest = nullptr;
    for (const QPointer<InfoDialog> &box : qAsConst(shownBoxes())) {
        if (!box->isVisible())
            continue;
        if (box->isMinimized())
            box->showNormal();
        box->raise();
        newest = box;
    }
    if (!newest)
        return false;
    qInfo() << "CaptureFrame: a failure message is open, brought to the front";
    newest->activateWindow();
    return true;
}
