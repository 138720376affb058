#include "browserviews.h"

#include "api/imagedownloader.h"
#include "api/pixmapcache.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTest>

static void loadResources()
{
    Q_INIT_RESOURCE(tavo_assets);
}

TablePictures::TablePictures()
{
    ImageSource::setCurrent(this);
}

TablePictures::~TablePictures()
{
    if (ImageSource::current() == this)
        ImageSource::setCurrent(nullptr);
}

QPixmap TablePictures::getPixmap(const QString &url, QObject *, Ready)
{
    asked << url;
    return pictures.value(url);
}

void TablePictures::cachePixmap(const QString &url, const QPixmap &pixmap)
{
    pictures.insert(url, pixmap);
}

void BrowserViews::setUpApplication()
{
    loadResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/tavo-font.ttf"));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QFont font = QApplication::font();
    font.setPixelSize(15);
    QApplication::setFont(font);
    ImageDownloader::pixmapCache().clear();
}

BrowserViews::BrowserViews()
{
    Globals *globals = Globals::instance();
    globals->tickets()->clearAll();
    globals->tickets()->setCurrentId(-1);
    globals->hiddenProjects().clear();
    globals->setTimerActive(false);

    ticketsApi.reset(new TicketsAPI(globals->tickets()));
    ticketsApi->setPaginated(true);
    ticketList.reset(new HoveringListView);
    ticketList->setCursorRole(TicketsModel::CursorRole);
    ticketsModel = new TicketsModel(globals->tickets(), ticketsApi.data(), ticketList.data());
    ticketList->setModel(ticketsModel);
    ticketDelegate = new TicketItemDelegate(ticketList.data());
    ticketList->setItemDelegate(ticketDelegate);
    QObject::connect(ticketDelegate, &TicketItemDelegate::hoverChanged, ticketList.data(),
                     &HoveringListView::onHoverChanged);
    QObject::connect(ticketDelegate, &TicketItemDelegate::hoverButtonChanged, ticketList.data(),
                     &HoveringListView::onButtonHoverChanged);
    QObject::connect(ticketsModel, &QAbstractItemModel::modelReset, ticketDelegate,
                     &TicketItemDelegate::clearCaches);
    QObject::connect(ticketsModel, &QAbstractItemModel::rowsInserted, ticketDelegate,
                     &TicketItemDelegate::clearCaches);
    QObject::connect(
        ticketsModel, &QAbstractItemModel::dataChanged, ticketDelegate,
        [this](const QModelIndex &from) { ticketDelegate->invalidateRow(from.row()); });
    QObject::connect(ticketsModel, &TicketsModel::moveToEnd, ticketList.data(),
                     [this] { ticketList->scrollToBottom(); });
    ticketList->resize(1000, 900);
    ticketList->move(0, 0);

    projectList.reset(new HoveringListView);
    projectsModel = new ProjectsModel(globals->projects(), projectList.data());
    projectsProxy = new ProjectsModelProxy(projectsModel, projectList.data());
    projectsProxy->setSourceModel(projectsModel);
    projectsProxy->setDynamicSortFilter(true);
    projectList->setModel(projectsProxy);
    iconDelegate = new IconItemDelegate(projectList.data());
    projectList->setItemDelegate(iconDelegate);
    projectList->setCursorRole(ProjectsModel::CursorRole);
    projectList->setIconSize(QSize(ProjectsModel::iconSide(), ProjectsModel::iconSide()));
    projectList->setFixedWidth(ProjectsModel::columnWidth());
    projectList->resize(ProjectsModel::columnWidth(), 600);
    QObject::connect(iconDelegate, &IconItemDelegate::hoverChanged, projectList.data(),
                     &HoveringListView::onHoverChanged);
}

BrowserViews::~BrowserViews()
{
    Globals::instance()->tickets()->clearAll();
    Globals::instance()->projects()->clearAll();
    Globals::instance()->hiddenProjects().clear();
}

void BrowserViews::setTickets(const QJsonArray &tickets)
{
    Globals::instance()->tickets()->setFromJson(tickets);
}

void BrowserViews::setProjects(const QJsonArray &projects, const QVector<int> &hiddenIds)
{
    Globals::instance()->hiddenProjects() = hiddenIds;
    Globals::instance()->projects()->setFromJson(projects);
    projectsModel->updateHiddenCountIcon();
    projectsProxy->sort(0, Qt::AscendingOrder);
}

QRect BrowserViews::ticketRow(int row) const
{
    return ticketList->visualRect(ticketsModel->index(row));
}

QImage BrowserViews::grabTickets()
{
    return ticketList->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage BrowserViews::grabProjects()
{
    return projectList->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QJsonObject ticketJson(int id, const QJsonObject &fields)
{
    QJsonObject json{{"id", id},
                     {"number", id},
                     {"name", QString("Ticket %1").arg(id)},
                     {"description", "Short description"},
                     {"priority_weight", 25},
                     {"author_name", "Ann"},
                     {"dta_create", "2026-03-04T10:00:00"},
                     {"id_assigned_user", -1}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

static bool near(QRgb pixel, const QColor &colour, int tolerance)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance &&
           qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance && qAlpha(pixel) == 255;
}

int countColour(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += near(image.pixel(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

QRect colourBounds(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    QRect bounds;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (near(image.pixel(x, y), colour, tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}
