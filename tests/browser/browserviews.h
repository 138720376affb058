#pragma once

#include "api/ticketsapi.h"
#include "browser/iconitemdelegate.h"
#include "browser/projectsmodel.h"
#include "browser/projectsmodelproxy.h"
#include "browser/ticketitemdelegate.h"
#include "browser/ticketsmodel.h"
#include "model/imagesource.h"
#include "widgets/hoveringlistview.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopedPointer>
#include <QStringList>

// Pictures by address from a table the test fills; every address asked for is
// noted, and nothing is fetched or read.
class TablePictures : public ImageSource
{
public:
    TablePictures();
    ~TablePictures() override;
    QPixmap getPixmap(const QString &url, QObject *context, Ready ready) override;
    void cachePixmap(const QString &url, const QPixmap &pixmap) override;

    QHash<QString, QPixmap> pictures;
    QStringList asked;
};

// Both lists of the main page at the base font (15 px): the ticket list with its
// model and delegate, the project column with its model, proxy and delegate.
class BrowserViews
{
public:
    // Resources, the icon font, 15-pixel application font, metrics at scale 100.
    static void setUpApplication();

    BrowserViews();
    ~BrowserViews();

    // Replaces the ticket page (no request is made: one page, no paging row).
    void setTickets(const QJsonArray &tickets);
    // Replaces the projects after the "All projects" entry; hidden ids go to Globals.
    void setProjects(const QJsonArray &projects, const QVector<int> &hiddenIds);
    // The visual rectangle of a ticket row (row index from 3 on).
    QRect ticketRow(int row) const;
    QImage grabTickets();
    QImage grabProjects();

    TablePictures pictures;
    QScopedPointer<TicketsAPI> ticketsApi;
    QScopedPointer<HoveringListView> ticketList;
    TicketsModel *ticketsModel = nullptr;
    TicketItemDelegate *ticketDelegate = nullptr;
    QScopedPointer<HoveringListView> projectList;
    ProjectsModel *projectsModel = nullptr;
    ProjectsModelProxy *projectsProxy = nullptr;
    IconItemDelegate *iconDelegate = nullptr;
};

// A ticket as the service sends it; `fields` win over the defaults.
QJsonObject ticketJson(int id, const QJsonObject &fields = QJsonObject());
// Pixels of `image` within `area` whose colour is within `tolerance` of `colour`.
int countColour(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 0);
// The smallest rectangle holding the pixels counted above.
QRect colourBounds(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 0);
