#pragma once

#include <QList>
#include <QStringList>
#include <QTableView>

class ManageCategoriesDelegate;
class ManageCategoriesModel;

// The two-column table of the management panel, with its model and delegate.
class ManageCategoriesView : public QTableView
{
    Q_OBJECT
public:
    explicit ManageCategoriesView(QWidget *parent = nullptr);

    // A missing weight reads 0.
    void setCategories(const QStringList &names, const QList<int> &weights);

    ManageCategoriesModel *categoriesModel() const { return m_model; }
    ManageCategoriesDelegate *categoriesDelegate() const { return m_delegate; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    ManageCategoriesModel *m_model;
    ManageCategoriesDelegate *m_delegate;
};
