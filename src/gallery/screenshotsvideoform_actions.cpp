// What the user does with the gallery's items: select, delete, open, drag out.
#include "gallery/screenshotsvideoform.h"

#include "api/deleteimageapi.h"
#include "api/enqueueapirequest.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "gallery/displayimage.h"
#include "gallery/displayvideo.h"
#include "gallery/eventslistenerdrag.h"
#include "gallery/mediaplayer.h"
#include "gallery/nativevideonames.h"
#include "mainwindow/mainwindow.h"
#include "widgets/categorydialogconfirm.h"
#include "widgets/clickablelabel.h"
#include "widgets/eventfilters.h"
#include "widgets/imagebuttonbig.h"

#include <QDebug>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QWheelEvent>

void ScreenshotsVideoForm::wireItem(ImageButtonBig *item)
{
    // While something is selected, a press toggles the item instead of opening it.
    item->installEventFilter(
        new MouseEventFilter(item, QEvent::MouseButtonPress, [this, item](QMouseEvent *) {
            if (!m_buttonDelete->isEnabled())
                return false;
            emit item->checkLabel()->clicked();
            return true;
        }));
    connect(item, &ImageButtonBig::selected, this, &ScreenshotsVideoForm::onItemSelected);
    connect(item, &ClickableLabel::clicked, this, [this, item] { openItem(item); });
    connect(item, &ImageButtonBig::dragAndDrop, this, [this, item] { dragItem(item); });
}

void ScreenshotsVideoForm::onItemSelected(bool selected)
{
    m_selectedCount = qMax(0, m_selectedCount + (selected ? 1 : -1));
    showSelectionState();
}

void ScreenshotsVideoForm::showSelectionState()
{
    const bool any = m_selectedCount > 0;
    m_buttonDelete->setEnabled(any);
    m_buttonSelect->setText(any ? QStringLiteral("Deselect all") : QStringLiteral("Select all"));
}

void ScreenshotsVideoForm::onSelectClicked()
{
    if (m_selectedCount > 0) {
        deselectAll();
        return;
    }
    const QList<ImageButtonBig *> shown = shownItems();
    for (ImageButtonBig *item : shown)
        item->setSelected(true);
    m_selectedCount = shown.size();
    showSelectionState();
}

void ScreenshotsVideoForm::deselectAll()
{
    for (ImageButtonBig *item : items()) {
        if (item)
            item->setSelected(false);
    }
    m_selectedCount = 0;
    showSelectionState();
}

void ScreenshotsVideoForm::onDeleteClicked()
{
    if (m_selectedCount == 0)
        return;
    if (m_confirm) {
        m_confirm->close();
        return;
    }
    m_confirm =
        new CategoryDialogConfirm(1, this, GalleryEntries::deleteQuestion(m_mode, m_selectedCount));
    connect(m_confirm, &CategoryDialogConfirm::accepted, this, [this] {
        if (m_confirm)
            m_confirm->deleteLater();
        deleteSelected();
    });
    m_confirm->show();
    m_confirm->raise();
    m_confirm->setFocus();
}

void ScreenshotsVideoForm::deleteSelected()
{
    QStringList ids;
    QStringList files;
    for (ImageButtonBig *item : shownItems()) {
        if (!item->isSelected())
            continue;
        if (item->contentType() == Screenshot && !item->itemText2.isEmpty())
            ids.append(item->itemText2);
        else if (item->contentType() == Video)
            files.append(item->itemText);
    }
    if (m_mode != 0) {
        for (const QString &path : qAsConst(files)) {
            if (!NativeVideoNames::remove(path))
                qWarning().noquote() << "Could not delete the video" << QFileInfo(path).fileName();
        }
    }
    if (m_mode == 1 || (m_mode == 2 && ids.isEmpty())) {
        deselectAll();
        updateFromServer();
        return;
    }
    if (ids.isEmpty())
        return;
    auto *api = new DeleteImageAPI(this);
    connect(api, &BaseAPI::finished, this, [this, api] {
        api->deleteLater();
        deselectAll();
        updateFromServer();
    });
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    enqueueApiRequest(api, ids);
}

void ScreenshotsVideoForm::addArrows(QWidget *viewer, const std::function<void(int)> &step)
{
    const int side = uiMetric(40);
    auto makeArrow = [viewer, side](ushort glyph) {
        auto *arrow = new ClickableLabel(viewer);
        arrow->setFixedSize(side, side);
        arrow->setCornerRadius(15, side / 2);
        QFont font(QStringLiteral("Fontello"));
        font.setPixelSize(uiMetric(19));
        arrow->setFont(font);
        arrow->setAlignment(Qt::AlignCenter);
        arrow->setText(QString(QChar(glyph)));
        arrow->setBackgroundColor(QColor(96, 96, 96, 80));
        arrow->setHoverBackgroundColor(QColor(170, 170, 170, 127));
        arrow->setTextColor(QColor(QStringLiteral("#dbdbdb")));
        arrow->setHoverTextColor(Qt::white);
        arrow->show();
        return arrow;
    };
    ClickableLabel *left = makeArrow(0xE834);
    ClickableLabel *right = makeArrow(0xE835);
    right->move(viewer->width() - right->width() - uiMetric(10) - 1, (viewer->height() - 1) / 2);
    left->move(uiMetric(10), (viewer->height() - 1) / 2);
    connect(left, &ClickableLabel::clicked, viewer, [step] { step(+1); });
    connect(right, &ClickableLabel::clicked, viewer, [step] { step(-1); });
    viewer->installEventFilter(new EventFilter(viewer, QEvent::KeyPress, [left, right](QEvent *e) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Left)
            emit left->clicked();
        else if (key == Qt::Key_Right)
            emit right->clicked();
        return false;
    }));
    viewer->installEventFilter(new EventFilter(viewer, QEvent::Wheel, [left, right](QEvent *e) {
        const int delta = static_cast<QWheelEvent *>(e)->angleDelta().y();
        if (delta > 0)
            emit left->clicked();
        else if (delta < 0)
            emit right->clicked();
        return false;
    }));
}

MediaPlayer *ScreenshotsVideoForm::player()
{
    if (m_player)
        return m_player;
    if (auto *main = qobject_cast<MainWindow *>(Globals::instance()->mainWindow()))
        return main->player();
    return nullptr;
}

void ScreenshotsVideoForm::openItem(ImageButtonBig *item)
{
    if (!item)
        return;
    const QString path = item->itemText;
    if (item->contentType() == Video) {
        MediaPlayer *shared = player();
        if (!shared || !QFileInfo(path).isFile())
            return;
        shared->setFile(path);
        auto *viewer = new DisplayVideo(shared, -1, QDateTime(), nullptr, 0, true);
        QPointer<MediaPlayer> guard(shared);
        connect(viewer, &DisplayVideo::aboutToClose, viewer, [guard] {
            if (guard) {
                guard->setRenderer(nullptr);
                guard->stop();
            }
        });
        viewer->show();
        if (m_localVideos.size() > 1) {
            QStringList paths;
            for (const GalleryEntries::Entry &entry : qAsConst(m_localVideos))
                paths.append(entry.url);
            QPointer<DisplayVideo> target(viewer);
            addArrows(viewer, [target, guard, paths](int offset) {
                if (!target || !guard)
                    return;
                const int next = paths.indexOf(guard->file()) + offset;
                if (next >= 0 && next < paths.size() && paths.indexOf(guard->file()) >= 0)
                    target->reloadFile(paths.at(next));
            });
        }
        return;
    }
    if (item->contentType() == Screenshot) {
        QPixmap pixmap;
        if (!ImageDownloader::cachedPixmap(path, &pixmap))
            return;
        auto *viewer = new DisplayImage(pixmap, path, nullptr);
        viewer->show();
        if (!m_imageUrls.isEmpty()) {
            const QStringList urls = m_imageUrls;
            QPointer<DisplayImage> target(viewer);
            addArrows(viewer, [target, urls](int offset) {
                if (!target)
                    return;
                const int index = urls.indexOf(target->url());
                if (index < 0)
                    return;
                const int next = index + offset;
                QPixmap neighbour;
                if (next >= 0 && next < urls.size() &&
                    ImageDownloader::cachedPixmap(urls.at(next), &neighbour))
                    target->setPixmap(neighbour, urls.at(next));
            });
        }
    }
}

void ScreenshotsVideoForm::dragItem(ImageButtonBig *item)
{
    if (!item)
        return;
    QUrl url;
    if (item->contentType() == Video) {
        if (item->itemText.isEmpty() || !QFileInfo(item->itemText).isFile())
            return;
        url = QUrl::fromLocalFile(item->itemText);
    } else if (item->contentType() == Screenshot) {
        QPixmap full;
        if (!ImageDownloader::cachedPixmap(item->itemText, &full))
            return;
        // Without a summary the file is named by the id and stamped "UNKNOWN" and now.
        JpgExif exif;
        if (!ImageDownloader::cachedExif(item->itemText2, &exif))
            exif = JpgExif{};
        QString why;
        const QString path = m_dragFile.write(full.toImage(), exif, item->itemText2, &why);
        if (path.isEmpty()) {
            qWarning().noquote() << "The picture could not be dragged out:" << why;
            return;
        }
        url = QUrl::fromLocalFile(path);
    } else {
        return;
    }
    if (!url.isValid())
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setUrls({url});
    drag->setMimeData(mime);
    drag->setPixmap(item->normalPixmap());
    new EventsListenerDrag(drag, this);
    drag->exec(Qt::CopyAction);
}
