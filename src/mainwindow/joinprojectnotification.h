#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// The page telling a member which new projects of which company they can reach.
class JoinProjectNotification : public QWidget
{
    Q_OBJECT
public:
    explicit JoinProjectNotification(QWidget *parent = nullptr);

    void setProjects(const QStringList &projectNames, const QString &companyName);
    // The headline's markup for these names, every name escaped.
    static QString headline(const QStringList &projectNames, const QString &companyName);

    QLabel *headlineLabel() const { return m_label; }
    QPushButton *okayButton() const { return m_buttonOk; }

signals:
    void clicked();

private:
    QLabel *m_label;
    QLabel *m_labelUse;
    QLabel *m_labelAccess;
    QPushButton *m_buttonOk;
};
