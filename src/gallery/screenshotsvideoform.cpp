#include "gallery/screenshotsvideoform.h"

#include "api/drawscreenitem.h"
#include "api/enqueueapirequest.h"
#include "api/getdrawimageapi.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "gallery/videoframeextractor.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "widgets/eventfilters.h"
#include "widgets/imagebuttonbig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

using GalleryEntries::Entry;

namespace {
const QString kComboStyle = QStringLiteral(
    "QComboBox { padding: %1px; background-color: white; border: 1px solid %2 }"
    "QComboBox::drop-down { border: none; }"
    "QComboBox::down-arrow { image: url(:/assets/images/FontelloDirDown.png); left: %3px;"
    " width: %4px; height: %4px; }"
    "QComboBox::down-arrow:disabled { image: url(:/assets/images/FontelloDirDownDisabled.png); }");

QString buttonStyle(const QString &background, const QString &hover, const QString &text,
                    const QString &border, const QString &disabled)
{
    return QStringLiteral("QPushButton { background: %1; color: %3; border: %4; border-radius: "
                          "%6px; padding: %7px 1px; } QPushButton:hover { background: %2; } "
                          "QPushButton:disabled { %5 }")
        .arg(background, hover, text, border, disabled)
        .arg(uiMetric(3))
        .arg(uiMetric(8));
}

int thumbSide(int index)
{
    switch (index) {
    case 0:
        return uiMetric(80);
    case 1:
        return uiMetric(100);
    case 3:
        return uiMetric(250);
    case 4:
        return uiMetric(300);
    default:
        return uiMetric(135);
    }
}
} // namespace

ScreenshotsVideoForm::ScreenshotsVideoForm(QWidget *parent)
    : QWidget(parent), m_cornerRadius(uiMetric(5))
{
    Settings *settings = Globals::instance()->settings();
    m_geometry = settings->screenGalleryGeometry();
    buildForm();
    if (m_geometry.isValid())
        setGeometry(m_geometry);
    applyLooks();
    setUpOptions();
    m_constructed = true;
}

ScreenshotsVideoForm::~ScreenshotsVideoForm()
{
    // Requests and extractors still running die with the window: their last signals
    // must not reach its members, which are already gone when the children are deleted.
    for (QObject *child : children())
        child->disconnect(this);
}

void ScreenshotsVideoForm::buildForm()
{
    setObjectName(QStringLiteral("ScreenshotsVideoForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(562, 333);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *vertical = new QVBoxLayout(this);
    vertical->setSpacing(6);
    QMargins margins = vertical->contentsMargins();
    margins.setTop(30);
    vertical->setContentsMargins(margins);

    auto *top = new QHBoxLayout;
    m_label = new QLabel(QStringLiteral("<b>My Screenshots and Videos <b>"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_openAfterCombobox = new QComboBox(this);
    m_openAfterCombobox->setObjectName(QStringLiteral("openAfterCombobox"));
    m_checkBoxVideos = new QCheckBox(QStringLiteral("Videos"), this);
    m_checkBoxVideos->setObjectName(QStringLiteral("checkBoxVideos"));
    m_checkBoxScreenshots = new QCheckBox(QStringLiteral("Screenshots"), this);
    m_checkBoxScreenshots->setObjectName(QStringLiteral("checkBoxScreenshots"));
    m_maxLoadedItems = new QComboBox(this);
    m_maxLoadedItems->setObjectName(QStringLiteral("maxLoadedItems"));
    top->addWidget(m_label);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    top->addWidget(m_openAfterCombobox);
    top->addWidget(m_checkBoxVideos);
    top->addWidget(m_checkBoxScreenshots);
    top->addWidget(m_maxLoadedItems);
    vertical->addLayout(top);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("QFrame { background: transparent; border: none;   "
                                       "border-bottom: 1px solid #dcdcdc;} "));
    vertical->addWidget(line);

    auto *middle = new QHBoxLayout;
    middle->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setLineWidth(0);
    m_listWidget->setFlow(QListView::LeftToRight);
    m_listWidget->setWrapping(true);
    m_listWidget->setResizeMode(QListView::Adjust);
    m_listWidget->setUniformItemSizes(true);
    m_listWidget->setItemAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_listWidget->setSpacing(uiMetric(10));
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setSelectionMode(QAbstractItemView::NoSelection);
    m_listWidget->setFocusPolicy(Qt::NoFocus);
    m_listWidget->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; color: transparent; border: none; "
                       "selection-background-color: transparent; selection-color: transparent; } "
                       "QListWidget::item:selected { background: transparent; border: none; }"));
    middle->addWidget(m_listWidget);
    vertical->addLayout(middle);
    vertical->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(25);
    m_buttonSelect = new QPushButton(QStringLiteral("Select all"), this);
    m_buttonSelect->setObjectName(QStringLiteral("buttonSelect"));
    m_buttonDelete = new QPushButton(QStringLiteral("Delete selected"), this);
    m_buttonDelete->setObjectName(QStringLiteral("buttonDelete"));
    m_buttonPrev = new QPushButton(QStringLiteral("<"), this);
    m_buttonPrev->setObjectName(QStringLiteral("buttonPrev"));
    m_buttonNext = new QPushButton(QStringLiteral(">"), this);
    m_buttonNext->setObjectName(QStringLiteral("buttonNext"));
    m_thumbSelector = new QComboBox(this);
    m_thumbSelector->setObjectName(QStringLiteral("thumbSelector"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QWidget *w :
         {static_cast<QWidget *>(m_buttonSelect), static_cast<QWidget *>(m_buttonDelete),
          static_cast<QWidget *>(m_buttonPrev), static_cast<QWidget *>(m_buttonNext),
          static_cast<QWidget *>(m_thumbSelector)})
        bottom->addWidget(w);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addLayout(bottom);
}

void ScreenshotsVideoForm::applyLooks()
{
    setStyleSheet(
        QStringLiteral(".ScreenshotsVideoForm{background: white; background-color: white;} "));
    setAutoFillBackground(true);
    m_label->setStyleSheet(QStringLiteral("color: #C44512; background: transparent;"));
    QFont font = m_label->font();
    font.setPixelSize(uiMetric(18));
    m_label->setFont(font);
    const QString combo = kComboStyle.arg(uiMetric(8))
                              .arg(QStringLiteral("#dedede"))
                              .arg(-uiMetric(5))
                              .arg(uiMetric(14));
    for (QComboBox *box : {m_openAfterCombobox, m_maxLoadedItems, m_thumbSelector})
        box->setStyleSheet(combo);
    const QString white =
        buttonStyle(QStringLiteral("#ffffff"), QStringLiteral("#d4d4d4"), QStringLiteral("black"),
                    QStringLiteral("1px solid #d3d3d3"), QString());
    for (QPushButton *button : {m_buttonSelect, m_buttonPrev, m_buttonNext})
        button->setStyleSheet(white);
    m_buttonDelete->setStyleSheet(
        buttonStyle(QStringLiteral("#c44512"), QStringLiteral("#d57b57"), QStringLiteral("white"),
                    QStringLiteral("none"),
                    QStringLiteral("background: rgba(0,0,0,0); color: rgba(0,0,0,0);")));
    for (QPushButton *button : {m_buttonSelect, m_buttonDelete, m_buttonPrev, m_buttonNext})
        button->setFixedSize(uiMetric(135), uiMetric(42));
}

void ScreenshotsVideoForm::setUpOptions()
{
    Settings *settings = Globals::instance()->settings();
    m_openAfterCombobox->addItems({QStringLiteral("Never"), QStringLiteral("Always"),
                                   QStringLiteral("After screenshot"),
                                   QStringLiteral("After video")});
    m_maxLoadedItems->addItems({"max", "6", "8", "10", "12", "14", "16", "18", "20", "22", "24",
                                "26", "28", "30", "36", "40"});
    m_thumbSelector->addItems({"small", "medium", "normal", "big", "max"});

    connect(m_openAfterCombobox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [](int index) {
                if (index < 0 || index > 3)
                    return;
                Settings *s = Globals::instance()->settings();
                s->setGalleryVisibleAfterScreenshot(index);
                s->save();
            });
    const int openAfter = settings->galleryVisibleAfterScreenshot();
    if (openAfter >= 0 && openAfter <= 3)
        m_openAfterCombobox->setCurrentIndex(openAfter);

    m_maxLoadedItems->setCurrentIndex(0);
    const int itemsIndex = settings->screenshotItemsIndex();
    if (itemsIndex > 0 && itemsIndex < m_maxLoadedItems->count()) {
        m_maxLoadedItems->setCurrentIndex(itemsIndex);
        m_itemsPerPage = m_maxLoadedItems->currentText().toInt();
        m_autoFit = false;
    }
    connect(m_maxLoadedItems, &QComboBox::currentTextChanged, this,
            &ScreenshotsVideoForm::onItemsPerPage);

    m_thumbSelector->setCurrentIndex(-1);
    connect(m_thumbSelector, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScreenshotsVideoForm::onThumbSize);
    const int thumbs = settings->screenshotThumbsIndex();
    m_thumbSelector->setCurrentIndex(thumbs >= 0 && thumbs < m_thumbSelector->count() ? thumbs : 2);

    connect(m_buttonDelete, &QPushButton::clicked, this, &ScreenshotsVideoForm::onDeleteClicked);
    connect(m_buttonNext, &QPushButton::clicked, this, [this] {
        if (m_busy)
            return;
        deselectAll();
        ++m_page;
        updateFromServer();
    });
    connect(m_buttonSelect, &QPushButton::clicked, this, &ScreenshotsVideoForm::onSelectClicked);
    connect(m_buttonPrev, &QPushButton::clicked, this, [this] {
        if (m_busy)
            return;
        deselectAll();
        m_page = qMax(1, m_page - 1);
        updateFromServer();
    });

    m_checkBoxVideos->setChecked(true);
    m_checkBoxScreenshots->setChecked(true);
    for (QCheckBox *box : {m_checkBoxVideos, m_checkBoxScreenshots}) {
        QCheckBox *other = box == m_checkBoxVideos ? m_checkBoxScreenshots : m_checkBoxVideos;
        // The two boxes are never both cleared, and do not change while a load runs.
        auto guard = [this, box, other](QMouseEvent *) {
            return m_busy || (box->isChecked() && !other->isChecked());
        };
        box->installEventFilter(new MouseEventFilter(box, QEvent::MouseButtonPress, guard));
        box->installEventFilter(new MouseEventFilter(box, QEvent::MouseButtonDblClick, guard));
    }
    connect(m_checkBoxScreenshots, &QCheckBox::toggled, this,
            [this](bool checked) { onModeBoxToggled(true, checked); });
    connect(m_checkBoxVideos, &QCheckBox::toggled, this,
            [this](bool checked) { onModeBoxToggled(false, checked); });
    m_buttonDelete->setEnabled(false);
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(busyMs);
    connect(&m_busyTimer, &QTimer::timeout, this, &ScreenshotsVideoForm::unbusy);
    connect(Globals::instance(), &Globals::screenGalleryUpdate, this,
            &ScreenshotsVideoForm::updateGallery);
}

void ScreenshotsVideoForm::onModeBoxToggled(bool screenshotsBox, bool checked)
{
    const bool other =
        screenshotsBox ? m_checkBoxVideos->isChecked() : m_checkBoxScreenshots->isChecked();
    if (screenshotsBox)
        m_mode = checked ? (other ? 2 : 0) : 1;
    else
        m_mode = checked ? (other ? 2 : 1) : 0;
    deselectAll();
    m_page = 1;
    m_shownPage = 1;
    hideAllItems();
    updateFromServer();
}

void ScreenshotsVideoForm::onItemsPerPage(const QString &text)
{
    if (text == QLatin1String("max")) {
        m_autoFit = true;
        m_itemsPerPage = 0;
    } else {
        m_autoFit = false;
        m_itemsPerPage = qMax(0, text.toInt());
    }
    if (m_maxLoadedItems->currentIndex() >= 0) {
        Settings *s = Globals::instance()->settings();
        s->setScreenshotItemsIndex(m_maxLoadedItems->currentIndex());
        s->save();
    }
    deselectAll();
    clearList();
    m_page = 1;
    m_listWidget->updateGeometry();
    updateFromServer();
}

void ScreenshotsVideoForm::onThumbSize(int index)
{
    const int side = thumbSide(index);
    if (index >= 0) {
        Settings *s = Globals::instance()->settings();
        s->setScreenshotThumbsIndex(index);
        s->save();
    }
    m_thumbSize = QSize(side, side);
    deselectAll();
    m_page = 1;
    clearList();
    m_listWidget->setUniformItemSizes(false);
    m_listWidget->setUniformItemSizes(true);
    m_cellSize = QSize(side + uiMetric(10), side + uiMetric(10));
    m_listWidget->setGridSize(m_cellSize);
    m_listWidget->setSpacing(uiMetric(10));
    m_listWidget->updateGeometry();
    if (m_autoFit)
        m_itemsPerPage = 0;
    updateFromServer();
}

QList<ImageButtonBig *> ScreenshotsVideoForm::items() const
{
    QList<ImageButtonBig *> list;
    for (int i = 0; i < m_listWidget->count(); ++i)
        list.append(
            qobject_cast<ImageButtonBig *>(m_listWidget->itemWidget(m_listWidget->item(i))));
    return list;
}

bool ScreenshotsVideoForm::isShown(ImageButtonBig *item) const
{
    if (!item)
        return false;
    for (int i = 0; i < m_listWidget->count(); ++i) {
        if (m_listWidget->itemWidget(m_listWidget->item(i)) == item)
            return !item->isHidden() && !m_listWidget->item(i)->isHidden();
    }
    return false;
}

QList<ImageButtonBig *> ScreenshotsVideoForm::shownItems() const
{
    QList<ImageButtonBig *> list;
    for (ImageButtonBig *item : items()) {
        if (isShown(item))
            list.append(item);
    }
    return list;
}

void ScreenshotsVideoForm::createButton(int count)
{
    QPixmap placeholder(m_thumbSize.isValid() ? m_thumbSize : QSize(1, 1));
    placeholder.fill(Qt::transparent);
    for (int n = 0; n < count; ++n) {
        auto *item = new ImageButtonBig(this);
        if (m_thumbSize.isValid())
            item->setFixedSize(m_thumbSize);
        item->setCursor(Qt::PointingHandCursor);
        item->setFocusPolicy(Qt::NoFocus);
        item->setBackgroundColor(Qt::transparent);
        item->setHoverBackgroundColor(Qt::transparent);
        item->setCroppedThumbnailPixmaps(placeholder, m_thumbSize, m_cornerRadius, Qt::black);
        ClickableLabel *check = item->checkLabel();
        check->move(m_thumbSize.width() - uiMetric(7) - check->width(), uiMetric(7));
        wireItem(item);
        auto *row = new QListWidgetItem(m_listWidget);
        if (m_cellSize.isValid())
            row->setSizeHint(m_cellSize);
        m_listWidget->setItemWidget(row, item);
        item->hide();
        row->setHidden(true);
    }
}

void ScreenshotsVideoForm::hideItem(int i)
{
    QListWidgetItem *row = m_listWidget->item(i);
    if (!row)
        return;
    if (auto *item = qobject_cast<ImageButtonBig *>(m_listWidget->itemWidget(row))) {
        item->hide();
        item->setContentType(Empty);
    }
    row->setHidden(true);
}

void ScreenshotsVideoForm::hideAllItems()
{
    for (int i = 0; i < m_listWidget->count(); ++i)
        hideItem(i);
}

void ScreenshotsVideoForm::clearList()
{
    ++m_generation;
    m_shownPage = 1;
    m_listWidget->clear();
}

void ScreenshotsVideoForm::fitPage()
{
    if (!m_autoFit || !m_cellSize.isValid())
        return;
    const QRect area = m_listWidget->geometry();
    const int columns = area.width() / m_cellSize.width();
    const int rows = area.height() / m_cellSize.height();
    const int size = columns == 0 && rows == 0 ? 0 : qMax(columns, 1) * qMax(rows, 1);
    const int previous = m_itemsPerPage;
    m_itemsPerPage = size;
    // A new page size starts again from page 1; a short last page is not a new size.
    if (size != previous) {
        hideAllItems();
        deselectAll();
        m_page = 1;
    }
}

void ScreenshotsVideoForm::updateFromServer()
{
    if (!m_thumbSize.isValid())
        return;
    if (m_itemsPerPage < 1)
        fitPage();
    if (m_itemsPerPage < 1)
        return;
    if (m_listWidget->count() < m_itemsPerPage)
        createButton(m_itemsPerPage - m_listWidget->count());
    ++m_generation;
    m_busy = true;
    switch (m_mode) {
    case 0:
        requestScreenshots(true);
        break;
    case 1:
        loadVideos();
        break;
    default:
        requestScreenshots(false);
        break;
    }
}

void ScreenshotsVideoForm::requestScreenshots(bool paged)
{
    auto *api = new GetDrawImageAPI(this);
    if (!paged)
        api->setPaginated(false);
    const quint64 generation = m_generation;
    connect(api, &BaseAPI::finished, this,
            [this, api, generation, paged] { onScreenshotsReply(api, generation, paged); });
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    // The page shown stays, and so does its number: the next step goes on from it.
    connect(api, &BaseAPI::error, this, [this, generation] {
        if (generation == m_generation)
            m_page = m_shownPage;
    });
    connect(api, &QObject::destroyed, this, [this] { blockButtons(); });
    if (paged)
        enqueueApiRequest(api, m_itemsPerPage, m_page);
    else
        enqueueApiRequest(api, maxScreenshots, 1);
    blockButtons();
}

QList<Entry> ScreenshotsVideoForm::screenshotsOf(GetDrawImageAPI *api) const
{
    QList<Entry> list;
    for (const DrawScreenItem *item : api->images()) {
        if (list.size() >= maxScreenshots)
            break;
        // An entry without a picture or an id cannot be shown or deleted.
        if (!item || item->url.isEmpty() || item->id.isEmpty() || item->id == QLatin1String("0"))
            continue;
        list.append({item->id, item->url, item->created});
    }
    return list;
}

void ScreenshotsVideoForm::onScreenshotsReply(GetDrawImageAPI *api, quint64 generation, bool paged)
{
    api->deleteLater();
    blockButtons();
    if (generation != m_generation || m_itemsPerPage < 1)
        return;
    const QString token = Globals::instance()->options()->token().value();
    const QList<Entry> screenshots = screenshotsOf(api);
    if (paged) {
        m_buttonNext->setEnabled(api->hasMore());
        m_page = api->currentPage();
        m_shownPage = m_page;
        m_buttonPrev->setEnabled(m_page > 1);
        hideAllItems();
        m_imageUrls.clear();
        for (const Entry &entry : screenshots)
            m_imageUrls.append(GalleryEntries::pictureUrl(entry.url, token));
        showEntries(screenshots.mid(0, m_itemsPerPage));
        return;
    }
    m_localVideos = GalleryEntries::scanVideos(Globals::instance()->settings()->recordingDir());
    hideAllItems();
    const QList<Entry> merged = GalleryEntries::mergeNewestFirst(screenshots, m_localVideos);
    m_imageUrls.clear();
    // Oldest first, as the viewer's arrows step through them.
    for (int i = merged.size() - 1; i >= 0; --i) {
        if (!merged[i].isVideo())
            m_imageUrls.append(GalleryEntries::pictureUrl(merged[i].url, token));
    }
    m_shownPage = m_page;
    m_buttonPrev->setEnabled(m_page > 1);
    m_buttonNext->setEnabled(qint64(m_page) * m_itemsPerPage < merged.size());
    showEntries(GalleryEntries::page(merged, m_page, m_itemsPerPage));
}

void ScreenshotsVideoForm::showEntries(const QList<Entry> &entries)
{
    const quint64 generation = m_generation;
    for (int slot = 0; slot < entries.size() && slot < m_itemsPerPage; ++slot) {
        if (entries[slot].isVideo())
            showVideo(slot, entries[slot].url, generation);
        else
            showScreenshot(slot, entries[slot], generation);
    }
}

void ScreenshotsVideoForm::showScreenshot(int slot, const Entry &entry, quint64 generation)
{
    const QString token = Globals::instance()->options()->token().value();
    const QString fullUrl = GalleryEntries::pictureUrl(entry.url, token);
    if (fullUrl.isEmpty())
        return;
    const auto ready = ImageDownloader::ReadyWithExif(
        [this, slot, entry, fullUrl, generation](const QPixmap &pixmap, const JpgExif &exif) {
            fillScreenshot(slot, entry, fullUrl, pixmap, exif, generation);
        });
    const QPair<QPixmap, JpgExif> cached =
        Globals::instance()->imageDownloader()->getPixmapWithExif(fullUrl, this, ready);
    if (!cached.first.isNull())
        fillScreenshot(slot, entry, fullUrl, cached.first, cached.second, generation);
}

void ScreenshotsVideoForm::fillScreenshot(int slot, const Entry &entry, const QString &fullUrl,
                                          const QPixmap &pixmap, JpgExif exif, quint64 generation)
{
    blockButtons();
    if (!exif.dateTimeOriginal.isValid() || exif.software.isEmpty())
        exif = JpgExif{QStringLiteral("UNKNOWN"), entry.created};
    ImageDownloader::cacheExif(entry.id, exif);
    if (generation != m_generation || slot >= m_itemsPerPage || pixmap.isNull())
        return;
    QListWidgetItem *row = m_listWidget->item(slot);
    auto *item = row ? qobject_cast<ImageButtonBig *>(m_listWidget->itemWidget(row)) : nullptr;
    if (!item)
        return;
    item->setCroppedThumbnailPixmaps(pixmap, m_thumbSize, m_cornerRadius, Qt::black);
    item->setContentType(Screenshot);
    item->itemText = fullUrl;
    item->itemIndex = slot;
    item->resetHover();
    item->itemText2 = entry.id;
    item->show();
    row->setHidden(false);
}

void ScreenshotsVideoForm::loadVideos()
{
    m_localVideos = GalleryEntries::scanVideos(Globals::instance()->settings()->recordingDir());
    hideAllItems();
    QList<Entry> newest(m_localVideos.crbegin(), m_localVideos.crend());
    m_shownPage = m_page;
    const qint64 skipped = qint64(m_page - 1) * m_itemsPerPage;
    m_buttonPrev->setEnabled(skipped > 0);
    showEntries(GalleryEntries::page(newest, m_page, m_itemsPerPage));
    m_buttonNext->setEnabled(qint64(m_page) * m_itemsPerPage < m_localVideos.size());
    blockButtons();
}

void ScreenshotsVideoForm::showVideo(int slot, const QString &path, quint64 generation)
{
    QPixmap cached;
    const QString key = GalleryEntries::videoThumbnailKey(path);
    if (ImageDownloader::cachedPixmap(key, &cached)) {
        fillVideo(slot, path, cached);
        return;
    }
    auto *extractor = new VideoFrameExtractor(this);
    extractor->setSource(path);
    extractor->setPosition(0);
    extractor->setPrecision(10000);
    extractor->setMaxSize(QSize(thumbSide(4), thumbSide(4)));
    connect(extractor, &VideoFrameExtractor::frameExtracted, this,
            [this, extractor, slot, path, key, generation](const QImage &frame) {
                extractor->deleteLater();
                const QPixmap pixmap = QPixmap::fromImage(frame);
                ImageDownloader::cachePixmap(key, pixmap);
                blockButtons();
                if (generation == m_generation)
                    fillVideo(slot, path, pixmap);
            });
    connect(extractor, &VideoFrameExtractor::error, this,
            [this, extractor, slot, path, generation](const QString &message) {
                extractor->deleteLater();
                qDebug().noquote() << "No video thumbnail:" << message;
                blockButtons();
                // The file stays reachable (to open or delete it) behind a grey picture.
                if (generation == m_generation) {
                    QPixmap grey(uiMetric(100), uiMetric(100));
                    grey.fill(Qt::gray);
                    fillVideo(slot, path, grey);
                }
            });
    extractor->extract();
}

void ScreenshotsVideoForm::fillVideo(int slot, const QString &path, const QPixmap &pixmap)
{
    if (slot >= m_itemsPerPage)
        return;
    QListWidgetItem *row = m_listWidget->item(slot);
    auto *item = row ? qobject_cast<ImageButtonBig *>(m_listWidget->itemWidget(row)) : nullptr;
    if (!item)
        return;
    item->setVideoThumbnailPixmaps(pixmap, m_thumbSize, m_cornerRadius, true);
    item->setContentType(Video);
    item->itemText = path;
    item->itemIndex = slot;
    item->itemText2.clear();
    item->show();
    row->setHidden(false);
    item->resetHover();
}

void ScreenshotsVideoForm::unbusy()
{
    m_busy = false;
}

void ScreenshotsVideoForm::blockButtons()
{
    m_busyTimer.start();
    m_busy = true;
}

void ScreenshotsVideoForm::updateGallery(bool image)
{
    if (!isVisible())
        return;
    if (m_mode == 2)
        updateMixed();
    else if (image)
        updateImage();
    else
        updateVideo();
}

void ScreenshotsVideoForm::refresh(int mode)
{
    if (!isVisible() || m_mode != mode)
        return;
    if (m_busy) {
        QTimer::singleShot(retryMs, this, [this, mode] { refresh(mode); });
        return;
    }
    deselectAll();
    clearList();
    m_page = 1;
    m_listWidget->updateGeometry();
    updateFromServer();
}

void ScreenshotsVideoForm::updateImage()
{
    refresh(0);
}

void ScreenshotsVideoForm::updateVideo()
{
    refresh(1);
}

void ScreenshotsVideoForm::updateMixed()
{
    refresh(2);
}

void ScreenshotsVideoForm::reset()
{
    hide();
    deselectAll();
    m_busy = false;
    m_page = 1;
    clearList();
    m_imageUrls.clear();
}

void ScreenshotsVideoForm::showEvent(QShowEvent *event)
{
    if (!m_geometry.isValid()) {
        if (QWidget *main = Globals::instance()->mainWindow())
            setGeometry(main->geometry());
    } else {
        const QRect desktop = availableDesktopGeometry();
        if (desktop.isValid() && !m_geometry.intersects(desktop)) {
            const int left = (desktop.left() + desktop.right()) / 2 -
                             (m_geometry.right() - m_geometry.left()) / 2;
            const int top = (desktop.top() + desktop.bottom()) / 2 -
                            (m_geometry.bottom() - m_geometry.top()) / 2;
            m_geometry.moveTo(left, top);
        }
        setGeometry(m_geometry);
    }
    QWidget::showEvent(event);
    activateWindow();
    raise();
}

void ScreenshotsVideoForm::hideEvent(QHideEvent *event)
{
    const QRect current = geometry();
    if (current.isValid() && current != m_geometry) {
        Settings *s = Globals::instance()->settings();
        s->setScreenGalleryGeometry(current);
        s->save();
        m_geometry = current;
    }
    QWidget::hideEvent(event);
    m_busy = false;
    deselectAll();
}

void ScreenshotsVideoForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_constructed || !m_autoFit)
        return;
    const int before = m_itemsPerPage;
    fitPage();
    // Only a change of the page size reloads; the same size keeps the page.
    if (m_itemsPerPage != before)
        updateFromServer();
}
