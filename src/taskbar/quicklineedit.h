#pragma once

#include <QLineEdit>
#include <QPoint>
#include <QSet>

class ClickableLabel;
class QEvent;

// A one-line editor for a short note. Return or a press on the check icon confirms,
// Escape, a focus move or a press anywhere else in the program abandons. It only
// reports the outcome; the owner reads the text, applies it and hides the editor.
class QuickLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit QuickLineEdit(QWidget *parent = nullptr);

    void cancelEdit();
    void setIconColors(const QColor &background, const QColor &hoverBackground);
    void addFinishingObject(QObject *object);
    void hideIcon();
    void showIcon();
    void applyStyleSheet(const QString &sheet);
    ClickableLabel *icon() const { return m_icon; }

signals:
    void editFinished();
    void editCancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onAppMousePressed(QObject *watched, const QEvent *event);

private:
    void updateIcon();

    ClickableLabel *m_icon;
    QSet<QObject *> m_finishingObjects;
    QSet<QObject *> m_ignoredObjects;
};
