#include "viewertestkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer(const QString &fileAnswer) : m_fileAnswer(fileAnswer)
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        ++fileDialogs;
        suggestedPath = dialog->selectedFiles().value(0);
        if (m_fileAnswer.isEmpty()) {
            dialog->reject();
        } else {
            const QFileInfo answer(m_fileAnswer);
            dialog->setDirectory(answer.absolutePath());
            if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
                edit->setText(answer.fileName());
            // The answer as typed; done() skips the dialog's own checks of the folder model,
            // which a second dialog in the same folder can still be loading.
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        }
    } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        ++boxes;
        boxTitle = box->windowTitle();
        boxText = box->text();
        box->done(box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Close);
    }
}
