#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class CategoryDialog;
class CategoryDialogConfirm;
class ManageCategoriesModel;
class ManageCategoriesView;

namespace Ui {
class ManageCategories;
}

// The page on which the user manages the current project's tags. It sends nothing
// itself: each wish is a signal carrying positions in the list it was last given,
// and it keeps that list's tag ids so its owner maps the positions through them.
class ManageCategories : public QWidget
{
    Q_OBJECT
public:
    explicit ManageCategories(QWidget *parent = nullptr);
    ~ManageCategories() override;

    // Ids run beside the names; the owner maps the positions of the signals through
    // categoryIds().
    void setCategories(const QStringList &names, const QList<int> &weights,
                       const QList<int> &ids = QList<int>());
    QList<int> categoryIds() const { return m_ids; }
    void reset();

    ManageCategoriesView *view() const;
    ManageCategoriesModel *model() const;
    CategoryDialog *openCategoryDialog() const;
    CategoryDialogConfirm *openConfirmation() const;

    bool m_showSuggested = false;

signals:
    void changeCategory(int idx, QString name, QString weight);
    void createCategory(QString name, QString weight);
    void deleteCategories(QList<int> idxCategories);
    void showSuggestedtags(bool show);
    void moveSuggested(QList<int> idxCategories);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void onSelectAll(bool check);
    void onChecked(bool any);
    void onModelReset();
    void onSuggestedToggled(bool show);
    void onMove();
    void openEditDialog(const QModelIndex &index);
    void openNewDialog();
    void openDeleteConfirmation();
    QWidget *dialogParent() const;
    void closeDialogs();

    Ui::ManageCategories *ui;
    QList<int> m_ids;
    // Counts the lists given; an edit dialog opened on an older list finds its tag again.
    int m_listGeneration = 0;
    QPointer<CategoryDialog> m_editDialog;
    QPointer<CategoryDialog> m_newDialog;
    QPointer<CategoryDialogConfirm> m_confirm;
};
