// Where the overlay's controls go: the corner controls and the strip on the screen, the
// size inputs and the two menus around the selection.

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "capture_frame/buttonshints.h"
#include "capture_frame/captureframe.h"
#include "capture_frame/inputframesizelocker.h"
#include "capture_frame/recordmenuarea.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/screenshotsbuttonmenu.h"
#include "capture_frame/screenshotsview.h"
#include "capture_frame/workarea.h"
#include "settings/settings.h"
#include "widgets/styledwidget.h"
#include "widgets/styledwidget2.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>

void CaptureFrame::setWorkAreaProgram(const QString &program)
{
    WorkArea::setProgram(program);
}

QRect CaptureFrame::workArea()
{
    QScreen *screen = m_screen ? m_screen : primaryScreen();
    const QRect g = screenGeometry(screen);
    const QRect a = screenAvailableGeometry(screen);
    // Only the recording controls keep clear of panels; Qt knows them when it reports
    // a smaller available geometry.
    if (!(isInstantRecordMode() || m_frameMode == Recording) || a.height() != g.height())
        return a;
    if (!m_workArea)
        m_workArea = new WorkArea;
    const int position = Globals::instance()->settings()->recordingControlsPosition();
    return WorkArea::adjusted(a, g, position, m_workArea->output(), ratio());
}

void CaptureFrame::layoutControls()
{
    if (!m_controlsWidget)
        return;
    m_controlsWidget->adjustSize();
    m_cancelWidget->adjustSize();
    QScreen *screen = m_screen ? m_screen : primaryScreen();
    const QRect g = screenGeometry(screen);
    const bool video = isInstantRecordMode() || m_frameMode == Recording;
    const QRect a = video ? workArea() : screenAvailableGeometry(screen);
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QRect area = (video ? a : g).translated(-origin);
    const QRect avail = a.translated(-origin);

    QRect cancel(QPoint(), m_cancelWidget->size());
    cancel.moveBottomLeft(avail.bottomLeft());

    const int position = Globals::instance()->settings()->recordingControlsPosition();
    QRect controls(QPoint(), m_controlsWidget->size());
    Qt::Alignment align;
    switch (position) {
    case 1:
        controls.moveTopRight(area.topRight());
        align = Qt::AlignRight | Qt::AlignTop;
        break;
    case 2:
        controls.moveBottomLeft(area.bottomLeft());
        align = Qt::AlignLeft | Qt::AlignBottom;
        cancel.moveBottomRight(avail.bottomRight());
        break;
    case 3:
        controls.moveBottomRight(area.bottomRight());
        align = Qt::AlignRight | Qt::AlignBottom;
        break;
    default:
        controls.moveTopLeft(area.topLeft());
        align = Qt::AlignLeft | Qt::AlignTop;
        break;
    }
    m_cancelWidget->move(cancel.topLeft());
    m_controlsWidget->move(controls.topLeft());
    m_controlsLayout->setAlignment(align);

    const int thumb = uiMetric(100) + uiMetric(2);
    m_galleryView->setFixedSize(m_galleryView->count() * thumb + uiMetric(10), thumb);
    m_galleryStrip->setGeometry(area.left(), area.bottom() + 1 - m_galleryStrip->height(),
                                area.width(), m_galleryStrip->height());
    m_openGallery->setGeometry(area.left(), area.bottom() + 1 - m_openGallery->height(),
                               area.width(), m_openGallery->height());
    m_controlsLayout->setSpacing(isInstantRecordMode() ? 0 : uiMetric(14));
    m_controlsLayout->setContentsMargins(uiMetric(2), uiMetric(2), uiMetric(2), uiMetric(2));
}

QRect CaptureFrame::recordMenuArea(bool *inside, bool *reused) const
{
    const QRect global = m_selection.translated(mapToGlobal(QPoint(0, 0)));
    const recordmenuarea::Placement p =
        recordmenuarea::kept(global, QRect(mapToGlobal(QPoint(0, 0)), size()), screenList(),
                             uiMetric(1), uiMetric(50), reused);
    *inside = p.inside;
    return p.area;
}

void CaptureFrame::placeRecordMenu()
{
    if (!m_selection.isValid()) {
        m_recordMenu->hide();
        return;
    }
    if (m_frameMode == Selecting) {
        if (m_recordMenu->isVisible())
            m_recordMenu->hide();
        return;
    }
    bool inside = false;
    bool reused = false;
    const QRect r = recordMenuArea(&inside, &reused);
    if (reused && m_placedMode == m_frameMode && m_placedMode != Closed) {
        m_recordMenu->move(m_recordMenuPoint);
        keepRecordMenuClearOfControls();
        return;
    }
    m_placedMode = m_frameMode;
    m_recordMenu->fitToWidth(r.width());
    QPoint point;
    bool place = true;
    if (r.bottom() < m_selection.bottom() || inside) {
        if (m_frameMode != Recording) {
            point = QPoint(r.left(), r.bottom() - m_recordMenu->height());
        } else {
            place = false;
            if (m_recordMenu->isVisible())
                m_recordMenu->hide();
            else if (m_recordMenu->isHidden() && m_recordMenu->y() >= m_selection.bottom())
                m_recordMenu->show();
        }
    } else {
        point = QPoint(r.left(), r.bottom() + uiMetric(10));
    }
    if (place) {
        m_recordMenu->move(point);
        const QPoint bottomRight = m_recordMenu->mapToGlobal(
            QPoint(m_recordMenu->width() - 1 - uiMetric(5), m_recordMenu->height() - 1));
        const QPoint bottomLeft = m_recordMenu->mapToGlobal(QPoint(0, m_recordMenu->height() - 1));
        QScreen *leftScreen = screenAt(bottomLeft);
        if (!screenAt(bottomRight) && leftScreen) {
            const int shift = m_recordMenu->mapToGlobal(QPoint(m_recordMenu->width() - 1, 0)).x() -
                              screenGeometry(leftScreen).right();
            m_recordMenu->move(m_recordMenu->x() - shift, m_recordMenu->y());
        }
        // Kept once moved in from the screen's edge: every paint places the menu again.
        m_recordMenuPoint = m_recordMenu->pos();
        keepRecordMenuClearOfControls();
    }
    const bool aboveSelection = m_recordMenu->y() < m_selection.bottom();
    if (m_recordMenu->isHidden() && m_frameMode != Selecting &&
        !(m_frameMode == Recording && aboveSelection)) {
        m_recordMenu->show();
        if (m_sizeLocker->isHidden())
            m_sizeLocker->show();
    }
}

// The corner controls lie above the record menu: where the two meet, the menu goes off
// them, over controls in a bottom corner and under ones in a top corner, so neither
// covers a button of the other. While recording the controls are masked out.
void CaptureFrame::keepRecordMenuClearOfControls()
{
    if (m_frameMode == Recording || m_controlsWidget->isHidden())
        return;
    const QRect controls = m_controlsWidget->geometry();
    const QRect menu = m_recordMenu->geometry();
    if (!menu.intersects(controls))
        return;
    const bool bottomCorner = Globals::instance()->settings()->recordingControlsPosition() >= 2;
    m_recordMenu->move(menu.x(),
                       bottomCorner ? controls.top() - menu.height() : controls.bottom() + 1);
}
