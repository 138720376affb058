#pragma once

#include <QCompleter>

// The completer of the tag grid: blocked it matches nothing, and the picked text is the
// text of the grid cell the user is on, in whatever column.
class CustomCompliter : public QCompleter
{
    Q_OBJECT
public:
    explicit CustomCompliter(QObject *parent = nullptr);

    void setBlocked(bool blocked);
    bool isBlocked() const { return m_blocked; }

    QStringList splitPath(const QString &path) const override;
    QString pathFromIndex(const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_blocked = false;
};
