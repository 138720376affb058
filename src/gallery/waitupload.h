#pragma once

#include <QWidget>

// The dark rounded square with a spinner and "Uploading..." shown while a shared video
// goes up to the service.
class WaitUpload : public QWidget
{
    Q_OBJECT
public:
    explicit WaitUpload(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
