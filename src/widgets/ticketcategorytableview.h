#pragma once

#include <QTableView>

// The tag grid: at most three columns of five rows; Up and Down walk it column by column,
// every other key is left to the completer that owns it.
class TicketCategoryTableView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int lastRow = 4;
    static constexpr int lastColumn = 2;

    explicit TicketCategoryTableView(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool hasFlags(int row, int column) const;
    void moveUp();
    void moveDown();
};
