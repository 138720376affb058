#include "gallery/waitupload.h"

#include "app/uimetrics.h"
#include "kits/waitingspinnerwidget.h"

#include <QLabel>

WaitUpload::WaitUpload(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int side = uiMetric(150);
    setFixedSize(side, side);

    auto *background = new QWidget(this);
    background->setFixedSize(side, side);
    background->setStyleSheet(
        QStringLiteral("background-color: #80000000;  border-radius: %1px;").arg(2 * uiMetric(3)));

    auto *spinner = new WaitingSpinnerWidget(this, true, true);
    spinner->setColor(Qt::white);

    auto *label = new QLabel(tr("Uploading..."), this);
    label->setFixedWidth(side);
    label->move(0, 0);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent; font-size: %1px;")
                             .arg(uiMetric(20)));
    label->show();
    spinner->show();
    spinner->start();
}
