#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// The chip of one tag beside a tag entry field: the name in bold with a remove mark
// while the pointer is over it and an arrow otherwise. A left click removes the tag
// from view. The chip keeps no tag id; its owner maps the text to a tag.
class TagLabel : public QFrame
{
    Q_OBJECT
public:
    explicit TagLabel(QWidget *parent = nullptr);

    // Neither the marks nor the chip's visibility change.
    void setText(const QString &text);
    QString text() const { return m_text; }
    void hideMarks();
    void showArrow();

signals:
    // A left press on the enabled chip; the chip hides right after.
    void clicked();
    // The pointer left the enabled chip, after the arrow came back.
    void mouseLeaved();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_text;
    QLabel *m_textLabel;
    QLabel *m_removeMark;
    QLabel *m_arrowMark;
};
