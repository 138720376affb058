#pragma once

#include "widgets/cardoverlay.h"

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a tag's name and weight as an overlay over its parent: the parent dimmed, a
// white card in its centre. A press outside the card or Escape closes it; it deletes
// itself when closed. "Save" emits changed() while either field holds text and leaves
// the overlay open for its owner.
class CategoryDialog : public CardOverlay
{
    Q_OBJECT
public:
    explicit CategoryDialog(QWidget *parent);

    void setWeight(const QString &weight);
    void setValues(const QString &name, const QString &weight);

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QLineEdit *weightEdit() const { return m_weightEdit; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *nameCaption() const { return m_nameCaption; }
    QLabel *weightCaption() const { return m_weightCaption; }

signals:
    void changed(QString name, QString weight);

private:
    static QString weightForField(const QString &weight, const QString &current);
    QLabel *caption(const QString &text, QLineEdit *field, int y);
    void onSave();

    QLineEdit *m_nameEdit;
    QLineEdit *m_weightEdit;
    QPushButton *m_save;
    QLabel *m_nameCaption;
    QLabel *m_weightCaption;
};
