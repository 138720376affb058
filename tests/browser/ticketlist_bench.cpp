// Scrolls a page of 20 ticket cards with thumbnails offscreen and reports the time
// to the first paint, the time per scrolled frame, and how often cards were rendered.
// Run: QT_QPA_PLATFORM=offscreen ./ticketlist_bench
#include "browserviews.h"

#include "app/globals.h"
#include "model/entitycollection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextStream>

#include <algorithm>
#include <numeric>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BrowserViews::setUpApplication();
    int worst = 0;
    {
        BrowserViews views;
        QJsonArray tickets;
        for (int id = 1; id <= 20; ++id) {
            const QString url = QString("https://127.0.0.1/thumb/%1.png").arg(id);
            QImage picture(1280, 720, QImage::Format_ARGB32);
            picture.fill(QColor::fromHsv(id * 17 % 360, 200, 200));
            views.pictures.cachePixmap(url, QPixmap::fromImage(picture));
            QJsonObject sizes{{"width", 1280}, {"height", 720}};
            tickets.append(ticketJson(
                id, {{"description", QString("Card %1 with a description long enough to wrap over "
                                             "more than one line of the card, twice over: ")
                                         .arg(id)
                                         .repeated(2)},
                     {"thumb", QJsonObject{{"url", url}, {"sizes", sizes}}},
                     {"unread_events", id % 3},
                     {"spent_time", id * 100},
                     {"assignee_name", "Bob"},
                     {"id_assigned_user", 3},
                     {"is_bug", id % 4 == 0}}));
        }
        HoveringListView *list = views.ticketList.data();
        list->resize(1000, 900);
        list->show();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        views.setTickets(tickets);
        list->doItemsLayout();
        list->viewport()->repaint();
        const qint64 firstPaintNs = clock.nsecsElapsed();

        // Scroll down and up again in 30-pixel frames with the pointer over the cards,
        // so both the plain and the hover card of each row are drawn.
        // The bar's units need not be pixels: spread the steps over the content height.
        QScrollBar *bar = list->verticalScrollBar();
        int contentHeight = 0;
        for (int row = 0; row < views.ticketsModel->rowCount(); ++row)
            contentHeight += list->visualRect(views.ticketsModel->index(row)).height();
        const int steps = qMax(1, (contentHeight - list->viewport()->height()) / 30);
        QVector<qint64> frames;
        for (int pass = 0; pass < 2; ++pass) {
            for (int step = 0; step <= steps; ++step) {
                const int offset = int(qint64(bar->maximum()) * step / steps);
                const int value = pass == 0 ? offset : bar->maximum() - offset;
                clock.restart();
                bar->setValue(qBound(0, value, bar->maximum()));
                const QPoint at(list->viewport()->width() / 2, 300 + (step % 5) * 20);
                QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(list->viewport(), &move);
                list->viewport()->repaint();
                frames << clock.nsecsElapsed();
            }
        }
        std::sort(frames.begin(), frames.end());
        const double mean =
            std::accumulate(frames.begin(), frames.end(), 0.0) / frames.size() / 1e6;
        worst = views.ticketDelegate->renderCount();
        QTextStream out(stdout);
        out << "first paint of a page of 20 cards: " << firstPaintNs / 1e6 << " ms\n"
            << "scrolled frames: " << frames.size() << ", mean " << mean << " ms, median "
            << frames[frames.size() / 2] / 1e6 << " ms, 95th percentile "
            << frames[frames.size() * 95 / 100] / 1e6 << " ms, worst " << frames.last() / 1e6
            << " ms\n"
            << "cards rendered: " << worst << " for 20 rows (at most 40: one per hover kind)\n";
    }
    Globals::instance()->shutdown();
    return worst <= 40 ? 0 : 1;
}
