#include "editors/managecategories.h"
#include "ui_managecategories.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "editors/managecategoriesdelegate.h"
#include "editors/managecategoriesmodel.h"
#include "editors/managecategoriesview.h"
#include "widgets/categorydialog.h"
#include "widgets/categorydialogconfirm.h"
#include "widgets/checkboxcustom.h"
#include "widgets/fontello.h"

#include <QHideEvent>

namespace {

void makeIcon(ClickableLabel *icon, int glyph)
{
    icon->setFixedSize(iconButtonSize, iconButtonSize);
    QFont font(QString::fromLatin1(Fontello::family));
    font.setPixelSize(iconGlyphSize);
    icon->setFont(font);
    icon->setText(QChar(Fontello::glyphCode(glyph)));
    icon->setBackgroundColor(Qt::transparent);
    icon->setDisabledTextColor(Qt::transparent);
    icon->setBorderRadius(iconButtonSize / 2);
    icon->setEnabled(false);
}

} // namespace

ManageCategories::ManageCategories(QWidget *parent) : QWidget(parent), ui(new Ui::ManageCategories)
{
    ui->setupUi(this);
    setFixedWidth(contentWidth);

    makeIcon(ui->removeselected, Fontello::trash_custom);
    makeIcon(ui->move, Fontello::add_file);
    ui->selected->setFixedSize(iconButtonSize, iconButtonSize);
    ui->selected->setCornerRadius(iconButtonSize / 2);
    ui->addnew->setStyleSheet(
        QStringLiteral("QPushButton:!enabled{background:transparent; color: transparent;}"));

    connect(ui->selected, &CheckBoxLabel::checked, this, &ManageCategories::onSelectAll);
    connect(model(), &ManageCategoriesModel::checked, this, &ManageCategories::onChecked);
    connect(model(), &QAbstractItemModel::modelReset, this, &ManageCategories::onModelReset);
    connect(view()->categoriesDelegate(), &ManageCategoriesDelegate::selectedIndex, this,
            &ManageCategories::openEditDialog);
    connect(ui->addnew, &QPushButton::clicked, this, &ManageCategories::openNewDialog);
    connect(ui->removeselected, &ClickableLabel::clicked, this,
            &ManageCategories::openDeleteConfirmation);
    connect(ui->suggested, &CheckBoxLabel::checked, this, &ManageCategories::onSuggestedToggled);
    connect(ui->move, &ClickableLabel::clicked, this, &ManageCategories::onMove);
}

// The dialogs are children of the main window: they go with the panel.
ManageCategories::~ManageCategories()
{
    delete m_editDialog;
    delete m_newDialog;
    delete m_confirm;
    delete ui;
}

ManageCategoriesView *ManageCategories::view() const
{
    return ui->tableView;
}

ManageCategoriesModel *ManageCategories::model() const
{
    return ui->tableView->categoriesModel();
}

CategoryDialogConfirm *ManageCategories::openConfirmation() const
{
    return m_confirm.data();
}

CategoryDialog *ManageCategories::openCategoryDialog() const
{
    return m_editDialog ? m_editDialog.data() : m_newDialog.data();
}

void ManageCategories::setCategories(const QStringList &names, const QList<int> &weights,
                                     const QList<int> &ids)
{
    m_ids = ids;
    ++m_listGeneration;
    view()->setCategories(names, weights);
}

void ManageCategories::reset()
{
    m_showSuggested = false;
    ui->selected->show();
    ui->suggested->setChecked(false);
    ui->selected->setChecked(false);
    ui->addnew->setEnabled(true);
    ui->move->setEnabled(false);
    ui->removeselected->setEnabled(false);
    emit showSuggestedtags(false);
}

void ManageCategories::hideEvent(QHideEvent *event)
{
    // Leaving the page takes its dialogs along; a minimised window keeps them.
    if (!event->spontaneous())
        closeDialogs();
    QWidget::hideEvent(event);
}

void ManageCategories::closeDialogs()
{
    for (QWidget *dialog :
         {static_cast<QWidget *>(m_editDialog.data()), static_cast<QWidget *>(m_newDialog.data()),
          static_cast<QWidget *>(m_confirm.data())}) {
        if (dialog)
            dialog->close();
    }
}

void ManageCategories::onSelectAll(bool check)
{
    ui->removeselected->setEnabled(check);
    if (ui->suggested->isChecked())
        ui->move->setEnabled(check);
    model()->setAllChecked(check);
}

void ManageCategories::onChecked(bool any)
{
    ui->removeselected->setEnabled(any);
    if (ui->suggested->isChecked())
        ui->move->setEnabled(any);
}

void ManageCategories::onModelReset()
{
    ui->removeselected->setEnabled(false);
    ui->move->setEnabled(false);
    if (model()->rowCount() > 0) {
        if (ui->selected->isHidden()) {
            ui->selected->show();
            if (!ui->suggested->isChecked())
                ui->addnew->setEnabled(true);
        }
    } else {
        ui->selected->hide();
        if (ui->suggested->isChecked())
            ui->addnew->setEnabled(false);
    }
}

void ManageCategories::onSuggestedToggled(bool show)
{
    m_showSuggested = show;
    ui->selected->setChecked(false);
    ui->addnew->setEnabled(!show);
    emit showSuggestedtags(m_showSuggested);
}

void ManageCategories::onMove()
{
    const QList<int> positions = model()->checkedPositions();
    if (!positions.isEmpty())
        emit moveSuggested(positions);
}

QWidget *ManageCategories::dialogParent() const
{
    QWidget *mainWindow = Globals::instance()->mainWindow();
    return mainWindow ? mainWindow : window();
}

void ManageCategories::openEditDialog(const QModelIndex &index)
{
    if (m_editDialog) {
        m_editDialog->close();
        return;
    }
    const int position = index.data(ManageCategoriesModel::PositionRole).toInt();
    if (position < 0)
        return;
    const int id = m_ids.value(position, -1);
    const int generation = m_listGeneration;
    m_editDialog = new CategoryDialog(dialogParent());
    m_editDialog->setValues(index.data(Qt::DisplayRole).toString(),
                            index.data(ManageCategoriesModel::WeightRole).toString());
    CategoryDialog *dialog = m_editDialog;
    connect(dialog, &CategoryDialog::changed, this,
            [this, dialog, position, id, generation](const QString &name, const QString &weight) {
                if (name.trimmed().isEmpty())
                    return;
                // A list given while the dialog was open: the same tag at its new place.
                int now = position;
                if (generation != m_listGeneration)
                    now = id >= 0 ? m_ids.indexOf(id) : -1;
                if (now >= 0)
                    emit changeCategory(now, name, weight);
                dialog->deleteLater();
            });
    dialog->show();
}

void ManageCategories::openNewDialog()
{
    if (m_newDialog) {
        m_newDialog->close();
        return;
    }
    m_newDialog = new CategoryDialog(dialogParent());
    m_newDialog->setWeight(QStringLiteral("0"));
    CategoryDialog *dialog = m_newDialog;
    connect(dialog, &CategoryDialog::changed, this,
            [this, dialog](const QString &name, const QString &weight) {
                if (name.trimmed().isEmpty())
                    return;
                emit createCategory(name, weight);
                dialog->deleteLater();
            });
    dialog->show();
}

void ManageCategories::openDeleteConfirmation()
{
    if (m_confirm) {
        m_confirm->close();
        return;
    }
    m_confirm = new CategoryDialogConfirm(model()->checkedCount(), dialogParent());
    CategoryDialogConfirm *dialog = m_confirm;
    connect(dialog, &CategoryDialogConfirm::accepted, this, [this, dialog] {
        const QList<int> positions = model()->checkedPositions();
        if (!positions.isEmpty())
            emit deleteCategories(positions);
        dialog->deleteLater();
    });
    dialog->show();
}
