#include "widgets/sendimagepopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

SendImagePopup::SendImagePopup(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen), m_imageLabel(new QLabel(this)),
      m_textField(new QLineEdit(this)), m_okButton(new QPushButton(tr("Ok"), this)),
      m_cancelButton(new QPushButton(tr("Cancel"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_imageLabel);
    layout->addWidget(m_textField);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    connect(m_okButton, &QPushButton::clicked, this, &SendImagePopup::okBtnClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &SendImagePopup::cancelBtnClicked);
}

void SendImagePopup::setImage(const QImage &image)
{
    m_image = image;
    m_imageLabel->setPixmap(QPixmap::fromImage(image));
}

void SendImagePopup::okBtnClicked()
{
    emit ok();
}

void SendImagePopup::cancelBtnClicked()
{
    emit cancel();
}
