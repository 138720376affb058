#include "comments/attachwidget.h"

#include "api/commentcreateattachmentapi.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/attachpreviewsize.h"
#include "comments/commenteditorgraphics.h"
#include "comments/commentmediasource.h"
#include "comments/interactiveviewer.h"
#include "comments/literalprogressbar.h"
#include "settings/settings.h"
#include "widgets/eventfilters.h"
#include "widgets/fontellobutton.h"
#include "widgets/pixmaputils.h"

#include <QDebug>
#include <QHBoxLayout>

AttachWidget::AttachWidget(const QString &fileName, QPointer<CommentCreateAttachmentAPI> request,
                           QWidget *parent, bool plain)
    : QFrame(parent), m_progressBar(new LiteralProgressBar(this)), m_request(request),
      m_previewWidth(contentWidth - uiMetric(10))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFixedWidth(m_previewWidth);

    m_closeButton =
        new FontelloButton(Fontello::cross, uiMetric(32), this, false, QColor(0x59, 0x59, 0x59),
                           QColor(0xec, 0xec, 0xec), QColor(0x59, 0x59, 0x59));
    m_closeButton->setFontSize(uiMetric(8));

    m_progressBar->setFormat(QStringLiteral(" ") + fileName);
    m_progressBar->setTextVisible(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_closeButton, 0);
    row->addWidget(m_progressBar, 0);

    if (plain)
        connect(m_closeButton, &QPushButton::clicked, this, &AttachWidget::cancel);
    else
        buildPreview();

    if (m_request)
        connect(m_request.data(), &BaseAPI::uploadProgress, this, &AttachWidget::uploadProgress);
}

void AttachWidget::buildPreview()
{
    m_viewer = new InteractiveViewer(this);
    auto *row = static_cast<QHBoxLayout *>(layout());
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    row->addWidget(m_viewer, 1, centre);
    row->setAlignment(m_viewer, centre);
    m_viewer->hide();

    connect(m_viewer, &InteractiveViewer::lostFocus, this, &AttachWidget::lostFocus);
    connect(m_viewer, &InteractiveViewer::textChanged, this, &AttachWidget::textChanged);
    connect(m_viewer->graphics(), &CommentEditorGraphics::closed, this, [this] {
        hide();
        emit hided(m_viewer->captionText());
    });
    // The preview takes the place of the button and the bar for good.
    m_viewer->installEventFilter(new EventFilter(m_closeButton, QEvent::Show, [this](QEvent *) {
        m_closeButton->hide();
        m_progressBar->hide();
        return true;
    }));
    m_viewer->installEventFilter(new ResizeEventFilter(this, [this](QResizeEvent *) {
        setFixedHeight(m_viewer->sizeHint().height());
        return false;
    }));
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        hide();
        emit cancelled();
    });
}

AttachWidget::~AttachWidget()
{
    if (m_request) {
        qInfo() << "~AttachWidget: uploading aborted";
        m_request->abort();
    }
}

int AttachWidget::maxPreviewWidth()
{
    return contentWidth * 11 / 16;
}

QString AttachWidget::caption() const
{
    return m_viewer ? m_viewer->captionText() : QString();
}

void AttachWidget::setCaption(const QString &text)
{
    if (m_viewer)
        m_viewer->setCaptionText(text);
}

QSize AttachWidget::sizeHint() const
{
    return QSize(m_previewWidth, QFrame::sizeHint().height());
}

void AttachWidget::uploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    m_progressBar->setBytes(bytesSent, bytesTotal);
}

void AttachWidget::setUploadFinished(const QString &)
{
    m_progressBar->setMaximum(100);
    m_progressBar->setValue(100);
}

void AttachWidget::cancel()
{
    hide();
    emit cancelled();
    close();
}

void AttachWidget::updateVideo(const QString &url, const QString &thumbUrl, const QString &baseName)
{
    if (!m_viewer)
        return;
    CommentEditorGraphics *graphics = m_viewer->graphics();
    graphics->setSource(url);
    if (!baseName.isEmpty()) {
        graphics->setVideoMode();
        graphics->setFilePath(baseName);
    }
    // Service addresses only: the cache would read a local file as well.
    if (!CommentMediaSource::isServiceMedia(thumbUrl)) {
        CommentMediaSource::logRefused("AttachWidget", thumbUrl);
        return;
    }
    connect(this, &AttachWidget::pixmapDownloaded, this, &AttachWidget::setupPixmap,
            Qt::UniqueConnection);
    QPointer<AttachWidget> self(this);
    const QPixmap cached = Globals::instance()->imageDownloader()->getPixmap(
        thumbUrl, this, [self](const QPixmap &pixmap) {
            if (pixmap.isNull() || !self)
                return;
            qDebug() << "AttachWidget::pixmapDownloaded" << self.data();
            emit self->pixmapDownloaded(pixmap);
        });
    if (!cached.isNull()) {
        setupPixmap(cached);
        disconnect(this, &AttachWidget::pixmapDownloaded, this, &AttachWidget::setupPixmap);
    }
}

void AttachWidget::setupPixmap(const QPixmap &pixmap)
{
    if (pixmap.isNull() || !m_viewer)
        return;
    const float scale = float(Settings::savedScaleFactor()) / 100.0f;
    const QSize shown =
        AttachPreviewSize::shownSize(pixmap.size(), scale, maxPreviewWidth(), uiScaleFactor);
    setMinimumHeight(uiMetric(shown.height() + uiMetric(10)));
    const int icon = qMin(shown.width() / 2, uiMetric(100));
    CommentEditorGraphics *graphics = m_viewer->graphics();
    graphics->setPlayIconSize(QSize(icon, icon));
    graphics->setPixmap(PixmapUtils::commentPicture(
        pixmap, shown, shown, 0, 0, m_viewer->devicePixelRatioF(), Qt::transparent, 0));
    m_viewer->setMinimumSize(shown);
    setMinimumWidth(m_previewWidth);
    m_viewer->show();
}
