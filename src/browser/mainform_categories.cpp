#include "browser/mainform.h"

#include "api/categoriesdeleteputapi.h"
#include "api/categorieslivenupputapi.h"
#include "api/categoriesputapi.h"
#include "api/enqueueapirequest.h"
#include "api/ticketcategorypostapi.h"
#include "browser/mainformui.h"
#include "editors/managecategories.h"
#include "widgets/focuskeyfilter.h"

#include <QDebug>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>

#include <functional>

// The tag management page: the panel's wishes become requests, each followed by a
// reload of the tag list.

namespace {

// A request of one user action: released when it has answered in any way; `done`
// runs on success while `context` lives.
template <typename Api> Api *oneShotRequest(QObject *context, std::function<void()> done)
{
    auto *api = new Api;
    QObject::connect(api, &BaseAPI::finished, api, &QObject::deleteLater);
    QObject::connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    QObject::connect(api, &BaseAPI::authenticationError, api, &QObject::deleteLater);
    QObject::connect(api, &BaseAPI::finished, context, std::move(done));
    return api;
}

} // namespace

void MainForm::setUpCategoriesPage()
{
    ManageCategories *panel = ui->manageCategories;
    connect(panel, &ManageCategories::changeCategory, this, &MainForm::sendCategoryChange);
    connect(panel, &ManageCategories::createCategory, this, &MainForm::sendCategoryCreate);
    connect(panel, &ManageCategories::deleteCategories, this, &MainForm::sendCategoriesDelete);
    connect(panel, &ManageCategories::moveSuggested, this, &MainForm::sendCategoriesMove);
    connect(panel, &ManageCategories::showSuggestedtags, this,
            [this](bool show) { onUpdateCategory(show ? 1 : 0); });

    // The page's keys reach it whichever of its widgets has the focus.
    new FocusKeyFilter(ui->manageCategoriesPage, [this](QKeyEvent *key) {
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            onCategoriesEsc();
        return false;
    });
}

void MainForm::onCategoriesEsc()
{
    if (!m_categoriesEscArmed) {
        m_categoriesEscArmed = true;
        m_categoriesEscTimer->start();
        return;
    }
    m_categoriesEscArmed = false;
    m_categoriesEscTimer->stop();
    qDebug() << "Double Esc on manageCategories";
    if (m_openedTicketId >= 0)
        onEnterTicketComments(m_openedTicketId);
    else
        onLeaveTicketComments();
}

// The ids at positions of the list the panel shows; positions outside it are skipped.
QStringList MainForm::managedCategoryIds(const QList<int> &positions) const
{
    const QList<int> ids = ui->manageCategories->categoryIds();
    QStringList chosen;
    for (int position : positions) {
        if (position >= 0 && position < ids.size())
            chosen.append(QString::number(ids.at(position)));
    }
    return chosen;
}

void MainForm::sendCategoryChange(int idx, const QString &name, const QString &weight)
{
    const QList<int> ids = ui->manageCategories->categoryIds();
    if (idx < 0 || idx >= ids.size())
        return;
    auto *api = oneShotRequest<CategoriesPutAPI>(
        this, [this] { onUpdateCategory(ui->manageCategories->m_showSuggested ? 1 : 0); });
    enqueueApiRequest(api, ids.at(idx), name, weight.toInt());
}

void MainForm::sendCategoryCreate(const QString &name, const QString &weight)
{
    const int project = categoryProjectId();
    if (project < 0)
        return;
    auto *api = oneShotRequest<TicketCategoryPostAPI>(
        this, [this] { onUpdateCategory(ui->manageCategories->m_showSuggested ? 1 : 0); });
    enqueueApiRequest(api, project, name, weight.toInt());
}

void MainForm::sendCategoriesDelete(const QList<int> &positions)
{
    const QStringList ids = managedCategoryIds(positions);
    if (ids.isEmpty())
        return;
    auto *api = oneShotRequest<CategoriesDeletePutAPI>(
        this, [this] { onUpdateCategory(ui->manageCategories->m_showSuggested ? 1 : 0); });
    enqueueApiRequest(api, ids);
}

void MainForm::sendCategoriesMove(const QList<int> &positions)
{
    const QStringList ids = managedCategoryIds(positions);
    if (ids.isEmpty())
        return;
    auto *api = oneShotRequest<CategoriesLivenUpPutAPI>(this, [this] {
        // reset() asks for the user's own tags again.
        ui->manageCategories->reset();
    });
    enqueueApiRequest(api, ids);
}
