// The overlay's controls: the corner buttons, the recent-capture strip, the right-click
// menu, the tool buttons' states and colours, and the hint bubble of the two menus.

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "capture_frame/buttonshints.h"
#include "capture_frame/cachemanager.h"
#include "capture_frame/captureframe.h"
#include "capture_frame/hintplacement.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/screenbutton.h"
#include "capture_frame/screenshotsbuttonmenu.h"
#include "capture_frame/screenshotsview.h"
#include "capture_frame/videorecindicatorlabel.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "widgets/animatedlabel.h"
#include "widgets/eventfilters.h"
#include "widgets/pixmaputils.h"
#include "widgets/styledwidget.h"
#include "widgets/styledwidget2.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

const QString controlsStyle =
    QStringLiteral("#controlsWidget { background-color: rgba(0,0,0,0.01); }");
// The strip stays open this long after the pointer left it, unless it came back.
constexpr int stripLeaveMs = 300;

// The drawing mode a tool button's key selects; 0 for the action buttons.
int modeOfKey(QChar key)
{
    switch (key.unicode()) {
    case 'Q':
        return Drawer::RectangleMode;
    case 'W':
        return Drawer::ArrowMode;
    case 'E':
        return Drawer::LineMode;
    case 'A':
        return Drawer::TextMode;
    case 'S':
        return Drawer::PolylineMode;
    case 'D':
        return Drawer::PixelatorMode;
    default:
        return Drawer::NoMode;
    }
}

StyledWidget *styled(QWidget *parent, const char *name, const QString &style)
{
    auto *w = new StyledWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setStyleSheet(style);
    return w;
}

} // namespace

QWidget *CaptureFrame::openGalleryTarget() const
{
    return m_openGallery;
}

QWidget *CaptureFrame::controlsWidget() const
{
    return m_controlsWidget;
}

QWidget *CaptureFrame::cancelWidget() const
{
    return m_cancelWidget;
}

QWidget *CaptureFrame::galleryStrip() const
{
    return m_galleryStrip;
}

void CaptureFrame::createControls()
{
    const int m10 = uiMetric(10);
    m_controlsWidget = styled(this, "controlsWidget", controlsStyle);
    m_controlsWidget->setCursor(Qt::ArrowCursor);
    m_controlsWidget->setContentsMargins(m10, m10, m10, m10);
    m_controlsWidget->setMouseTracking(true);

    m_galleryStrip = styled(this, "screenshotsGallery",
                            QStringLiteral("#screenshotsGallery { background-color: "
                                           "rgba(0,0,0,0.01); }"));
    m_galleryStrip->setCursor(Qt::ArrowCursor);
    m_galleryStrip->setContentsMargins(0, 0, 0, 0);
    m_galleryStrip->setMouseTracking(true);
    m_galleryStrip->setFixedHeight(uiMetric(100) + uiMetric(20));
    m_galleryStrip->hide();

    m_openGallery = new StyledWidget2(this);
    m_openGallery->setObjectName(QStringLiteral("openGallery"));
    m_openGallery->setStyleSheet(
        QStringLiteral("#openGallery { background-color: rgba(0,0,0,0.01); }"));
    m_openGallery->setFixedHeight(uiMetric(5));
    m_openGallery->hide();

    m_cancelWidget = styled(this, "cancelWidget",
                            QStringLiteral("#cancelWidget { background-color: rgba(0,0,0,0.01);}"));
    m_cancelWidget->setCursor(Qt::ArrowCursor);
    // Screenshot mode's way out before a region is chosen.
    auto *cancelLayout = new QHBoxLayout(m_cancelWidget);
    cancelLayout->setContentsMargins(m10, m10, m10, m10);
    auto *screenshotCancel = new QPushButton(tr("Cancel"), m_cancelWidget);
    screenshotCancel->setObjectName(QStringLiteral("cancelWidgetButton"));
    screenshotCancel->setCursor(Qt::PointingHandCursor);
    screenshotCancel->setFocusPolicy(Qt::NoFocus);
    screenshotCancel->setFixedWidth(uiMetric(100));
    cancelLayout->addWidget(screenshotCancel);
    connect(screenshotCancel, &QPushButton::clicked, this, &CaptureFrame::onCancel);

    m_recordButton = styled(nullptr, "recordButton", QString());
    m_recordButton->setContentsMargins(m10, 0, m10, 0);
    auto *recordLayout = new QHBoxLayout(m_recordButton);
    m_recIndicator = new VideoRecIndicatorLabel(uiMetric(15), m_recordButton);
    auto *stop = new QLabel(tr("STOP"), m_recordButton);
    stop->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
    recordLayout->addWidget(m_recIndicator);
    recordLayout->addWidget(stop);
    restyleRecordButton(false);

    m_cancelButton = new QPushButton(tr("Cancel"), m_controlsWidget);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setFixedWidth(uiMetric(100));
    connect(m_cancelButton, &QPushButton::clicked, this, &CaptureFrame::onCancel);
    m_controlsLayout = new QHBoxLayout(m_controlsWidget);
    m_controlsLayout->addWidget(m_cancelButton);
    m_controlsLayout->addWidget(m_recordButton);
    m_controlsLayout->setSpacing(uiMetric(14));
    m_controlsLayout->setContentsMargins(uiMetric(2), uiMetric(2), uiMetric(2), uiMetric(2));

    m_galleryView = new ScreenshotsView(m_galleryStrip);
    auto *stripLayout = new QHBoxLayout(m_galleryStrip);
    stripLayout->setSpacing(uiMetric(2));
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addStretch(1);
    stripLayout->addWidget(m_galleryView, 32);
    stripLayout->addStretch(1);

    installControlFilters();

    CacheManager *cache = Globals::instance()->cacheManager();
    connect(cache, &CacheManager::reloadWebGallery, this, &CaptureFrame::loadFromWebGallery);
    connect(cache, &CacheManager::shareApiError, this, &CaptureFrame::onShareError);
    connect(cache, &CacheManager::loadingFinished, this, &CaptureFrame::onShareLinkReady);
    connect(m_galleryView, &ScreenshotsView::cancel, this, [this] {
        onCancel();
        emit Globals::instance()->settings()->screenshotsManagerHotKey()->activated();
    });
    connect(m_galleryView, &ScreenshotsView::clickedIdx, this, &CaptureFrame::onGalleryClicked);
    connect(m_toolMenu, &ScreenshotsButtonMenu::colorSelected, this,
            &CaptureFrame::onColorSelected);
    connect(m_toolMenu, &ScreenshotsButtonMenu::changeToColorMode, this, &CaptureFrame::onColor);
    connect(this, &Drawer::drawingModeChanged, this, &CaptureFrame::updateButtonStates);
    connect(m_toolMenu, &ScreenshotsButtonMenu::showHint, this,
            [this](const QString &text) { showButtonsHint(m_toolMenu, text); });
    connect(m_recordMenu, &RecordsButtonMenu::showHint, this,
            [this](const QString &text) { showButtonsHint(m_recordMenu, text); });

    toggleButtonsVisibility(true);
}

void CaptureFrame::installControlFilters()
{
    auto on = [](QObject *watched, QEvent::Type type, EventFilter::Callback callback) {
        watched->installEventFilter(new EventFilter(watched, type, std::move(callback)));
    };
    auto leftPressWhileRecording = [this](QEvent *event) {
        if (m_frameMode != Recording ||
            static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        onRecord();
        return true;
    };
    on(m_controlsWidget, QEvent::Enter, [this](QEvent *) {
        if (m_frameMode == Recording) {
            qDebug("CaptureFrame::mouse leave controlsWidget");
            m_controlsWidget->setCursor(Qt::PointingHandCursor);
            restyleRecordButton(true);
        }
        return false;
    });
    on(m_controlsWidget, QEvent::MouseButtonPress, leftPressWhileRecording);
    on(m_controlsWidget, QEvent::Leave, [this](QEvent *) {
        m_controlsWidget->setStyleSheet(controlsStyle);
        layoutControls();
        if (m_frameMode == Recording) {
            qDebug("CaptureFrame::mouse leave controlsWidget");
            m_controlsWidget->unsetCursor();
            restyleRecordButton(false);
        }
        return false;
    });
    on(m_galleryStrip, QEvent::Leave, [this](QEvent *) {
        QTimer::singleShot(stripLeaveMs, this, [this] {
            if (m_galleryStrip->rect().contains(m_galleryStrip->mapFromGlobal(QCursor::pos())))
                return;
            m_galleryStrip->hide();
            layoutControls();
        });
        return false;
    });
    on(m_recordButton, QEvent::Enter, [this](QEvent *) {
        if (m_frameMode == Recording) {
            qDebug("CaptureFrame::mouse enter m_recordButton");
            m_recordButton->setCursor(Qt::PointingHandCursor);
        }
        return false;
    });
    on(m_recordButton, QEvent::MouseButtonPress, leftPressWhileRecording);
    on(m_recordButton, QEvent::Leave, [this](QEvent *) {
        if (m_frameMode == Recording) {
            qDebug("CaptureFrame::mouse leave m_recordButton");
            m_recordButton->unsetCursor();
            restyleRecordButton(false);
        } else {
            m_controlsWidget->setStyleSheet(controlsStyle);
            layoutControls();
        }
        return false;
    });
    on(m_openGallery, QEvent::Enter, [this](QEvent *) {
        m_openGallery->resetHidden();
        m_galleryStrip->show();
        m_galleryStrip->raise();
        if (m_cancelButton->isVisible() && !isInstantRecordMode() && m_frameMode == WaitSelection)
            m_cancelButton->hide();
        layoutControls();
        return false;
    });
    on(this, QEvent::Leave, [this](QEvent *) {
        unsetCursor();
        return true;
    });
}

void CaptureFrame::buildContextMenu()
{
    m_contextMenu = new QMenu(this);
    QFont f = m_contextMenu->font();
    f.setPixelSize(uiMetric(12));
    m_contextMenu->setFont(f);
    m_contextMenu->setCursor(Qt::PointingHandCursor);
    auto *shadow = new QGraphicsDropShadowEffect(m_contextMenu);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(uiMetric(15));
    m_contextMenu->setGraphicsEffect(shadow);
    m_contextMenu->setStyleSheet(
        QStringLiteral("QMenu {background-color: white; padding: %1px %1px %1px %1px; "
                       "border-radius: %2px}  ")
            .arg(uiMetric(4))
            .arg(uiMetric(3)));
    m_contextMenu->setWindowFlags(Qt::WindowStaysOnTopHint);
    m_contextMenu->setAttribute(Qt::WA_AlwaysStackOnTop);
    m_contextMenu->hide();
    m_contextMenu->installEventFilter(
        new EventFilter(m_contextMenu, QEvent::Leave, [this](QEvent *) {
            m_contextMenu->hide();
            return false;
        }));

    const QSize iconSize(uiMetric(24), uiMetric(24));
    auto glyph = [](uint code) {
        return QIcon(PixmapUtils::glyphLogo(code, Qt::black, false, Qt::transparent, 100));
    };
    auto add = [this](const QIcon &icon, const QString &text, std::function<void()> act) {
        QAction *a = m_contextMenu->addAction(icon, text);
        connect(a, &QAction::triggered, this, std::move(act));
        return a;
    };
    auto tool = [this](void (CaptureFrame::*slot)(bool)) {
        return [this, slot] {
            toggleButtonsColorState(false);
            (this->*slot)(true);
            m_contextMenu->hide();
        };
    };
    add(glyph(0xFE86A), tr("Save"), [this] {
        m_contextMenu->hide();
        onScreenshotSave();
    });
    add(glyph(0xFE872), tr("Copy to clipboard"), [this] {
        m_contextMenu->hide();
        onScreenshotToBuffer();
    });
    add(glyph(0xFE84F), tr("Share"), [this] {
        m_contextMenu->hide();
        shareSelection();
    });
    add(glyph(0xFE86E), tr("Rectangle"), tool(&CaptureFrame::onRectangle));
    add(glyph(0xFE875), tr("Arrow"), tool(&CaptureFrame::onArrow));
    add(QIcon(PixmapUtils::initialsLogo(QStringLiteral("/"), Qt::black, Qt::transparent, iconSize,
                                        false, 0, 100, QStringLiteral("Arial"))),
        tr("Line"), tool(&CaptureFrame::onLine));
    add(glyph(0xFE876), tr("Text"), tool(&CaptureFrame::onText));
    add(glyph(0xFE871), tr("Draw"), tool(&CaptureFrame::onPolyline));
    add(glyph(0xFE874), tr("Pixelator"), tool(&CaptureFrame::onPixelator));
    add(glyph(0xFE908), tr("Cancel"), [this] {
        m_contextMenu->hide();
        m_cancelButton->click();
    });
}

void CaptureFrame::restyleRecordButton(bool hover)
{
    const int radius = uiMetric(3);
    if (hover) {
        m_recordButton->setStyleSheet(
            QStringLiteral("#recordButton { background-color: #222222; border-radius: %1px }")
                .arg(radius));
        return;
    }
    m_recordButton->setStyleSheet(
        QStringLiteral("#recordButton       { background-color: rgba(0,0,0,%2); border-radius: "
                       "%1px }#recordButton:hover { background-color: #222222; border-radius: "
                       "%1px }")
            .arg(radius)
            .arg(1 - m_recordButtonFade, 0, 'g'));
}

void CaptureFrame::updateButtonStates()
{
    Globals *globals = Globals::instance();
    if (globals->showHints(-1))
        showModeHint(m_drawingMode);
    for (ScreenButton *button : m_toolMenu->buttons()) {
        if (!button->isCheckable())
            continue;
        if (button->state() == ScreenButton::ColorState) {
            button->setChecked(false);
            continue;
        }
        // The action buttons name no mode: they are never shown pressed.
        const int mode = modeOfKey(button->key());
        button->setChecked(mode != NoMode && mode == m_drawingMode);
    }
}

void CaptureFrame::toggleButtonsColorState(bool colorState)
{
    for (ScreenButton *button : m_toolMenu->buttons())
        button->setState(colorState ? ScreenButton::ColorState : ScreenButton::ToolState);
    if (!colorState)
        updateTools();
    updateButtonStates();
}

void CaptureFrame::toggleButtonsVisibility(bool visible)
{
    if (visible)
        m_buttonsVisible = true;
}

void CaptureFrame::onColor()
{
    if (m_frameMode == Editing && m_drawingMode == NoMode)
        return;
    toggleButtonsColorState(true);
}

void CaptureFrame::onColorSelected(const QColor &color)
{
    qDebug() << "CaptureFrame::onColorSelected" << color;
    updateButtonStates();
    switch (m_drawingMode) {
    case RectangleMode:
        emit rectangleColorChanged(color);
        break;
    case ArrowMode:
        emit arrowColorChanged(color);
        break;
    case TextMode:
        emit textColorChanged(color);
        break;
    case LineMode:
        emit lineColorChanged(color);
        break;
    case PolylineMode:
        emit polylineColorChanged(color);
        break;
    default:
        break;
    }
    toggleButtonsColorState(false);
}

void CaptureFrame::loadFromWebGallery()
{
    if (m_galleryView)
        m_galleryView->load();
}

void CaptureFrame::updateRecordControls()
{
    if (m_frameMode != Recording) {
        if (isInstantRecordMode()) {
            m_cancelWidget->hide();
            m_cancelButton->show();
        } else {
            m_cancelWidget->setVisible(m_frameMode == WaitSelection);
            m_cancelButton->hide();
        }
        m_recordButton->hide();
        m_recIndicator->hide();
    } else {
        m_recordButton->show();
        m_recIndicator->show();
        m_cancelButton->hide();
    }
    const bool gallery = Globals::instance()->cacheManager()->count() >= 1 &&
                         !isInstantRecordMode() && m_frameMode == WaitSelection;
    m_openGallery->setVisible(gallery);
    if (gallery)
        m_openGallery->raise();
}

void CaptureFrame::refreshControls()
{
    updateRecordControls();
    layoutControls();
    update();
}

void CaptureFrame::showButtonsHint(QWidget *menu, const QString &text)
{
    m_buttonsHint->setHint(text);
    placeButtonsHint(menu);
    m_buttonsHint->show();
    m_buttonsHint->raise();
}

// Under the menu below the selection, or over it inside the selection; where that is off
// the screen or on the corner controls, the next free spot around the menu.
void CaptureFrame::placeButtonsHint(QWidget *menu)
{
    const bool roomBelow = m_selection.bottom() + uiMetric(40) < height() - 1;
    hintplacement::Request r;
    r.menu = menu->geometry();
    r.hint = m_buttonsHint->size();
    r.usual.setY(roomBelow
                     ? m_selection.bottom() + menu->height() + uiMetric(15)
                     : m_selection.bottom() - r.hint.height() - menu->height() - uiMetric(15));
    r.usual.setX(m_selection.left());
    if (r.usual.x() + menu->width() > width() - 1)
        r.usual.setX(width() - 1 - menu->width());
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    for (const ScreenFacts &s : screenList()) {
        const QRect screen = s.geometry.translated(-origin) & rect();
        if (!screen.isEmpty())
            r.screens << screen;
    }
    for (QWidget *control :
         {static_cast<QWidget *>(m_controlsWidget), static_cast<QWidget *>(m_cancelWidget)}) {
        if (control->isVisibleTo(this))
            r.controls << control->geometry();
    }
    r.gap = uiMetric(5);
    m_buttonsHint->move(hintplacement::place(r));
}

void CaptureFrame::onGalleryClicked(int index)
{
    CacheManager *cache = Globals::instance()->cacheManager();
    if (index < cache->count())
        restoreImage(cache->pixmapAt(index));
    m_galleryStrip->hide();
    m_toolMenu->move(m_selection.left(), m_selection.bottom() + uiMetric(10));
    m_toolMenu->show();
}
