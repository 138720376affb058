#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// A frameless window that previews an image above a one-line field, with Ok and Cancel.
// It never hides itself: its user answers ok() and cancel().
class SendImagePopup : public QWidget
{
    Q_OBJECT
public:
    explicit SendImagePopup(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    QLabel *imageLabel() const { return m_imageLabel; }
    QLineEdit *textField() const { return m_textField; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    void ok();
    void cancel();

protected slots:
    void okBtnClicked();
    void cancelBtnClicked();

private:
    QImage m_image;
    QLabel *m_imageLabel;
    QLineEdit *m_textField;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};
