#pragma once

#include <QString>
#include <QTimer>

// Answers the next modal dialogs of a viewer test: a file dialog with a chosen path (empty
// cancels), a message box with its default button. Keeps what they showed.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(const QString &fileAnswer = QString());

    QString suggestedPath; // what the file dialog offered
    int fileDialogs = 0;
    QString boxTitle;
    QString boxText;
    int boxes = 0;

private:
    void poll();
    QString m_fileAnswer;
    QTimer m_timer;
};
