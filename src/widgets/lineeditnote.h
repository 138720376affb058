#pragma once

#include <QColor>
#include <QLineEdit>

// A centred line edit with a coloured border and a short note drawn on its top border.
class LineEditNote : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditNote(QWidget *parent = nullptr);
    explicit LineEditNote(const QString &contents, QWidget *parent = nullptr);

    QString note() const { return m_note; }
    QColor borderColor() const { return m_borderColor; }

public slots:
    void setNote(const QString &note);
    void setBorderColor(const QColor &borderColor);
    void updateStyleSheet();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void init();

    int m_noteOffset = 0;
    QString m_note;
    QString m_paddedNote;
    QColor m_borderColor{Qt::blue};
};
