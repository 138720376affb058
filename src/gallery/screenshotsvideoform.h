#pragma once

#include "api/jpgexif.h"
#include "gallery/gallerydragfile.h"
#include "gallery/galleryentries.h"
#include "gallery/mediaplayer.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "widgets/categorydialogconfirm.h"
class GetDrawImageAPI;
class ImageButtonBig;

class QCheckBox;
class QComboBox;
class QListWidget;
class QLabel;
class QPushButton;
class QWidget;

// "My Screenshots and Videos": one page at a time of the user's screenshots on the
// service and of the videos in the recordings folder, alone or merged newest first, with
// the page size, thumbnail size and open-after options. Items are selected, deleted after a
// question, opened full screen and dragged out (screenshotsvideoform_actions.cpp).
class ScreenshotsVideoForm : public QWidget
{
    Q_OBJECT
public:
    // Content types of an item.
    enum Content
    {
        Screenshot = 0,
        Video = 1,
        Empty = 3
    };
    static constexpr int busyMs = 500;
    static constexpr int retryMs = 1000;
    // The most screenshots one load looks at.
    static constexpr int maxScreenshots = 1000;

    explicit ScreenshotsVideoForm(QWidget *parent = nullptr);
    ~ScreenshotsVideoForm() override;

    void updateFromServer();
    // Sign-out.
    void reset();
    void createButton(int count);

    int mode() const { return m_mode; }
    int page() const { return m_page; }
    int itemsPerPage() const { return m_itemsPerPage; }
    int selectedCount() const { return m_selectedCount; }
    bool isBusy() const { return m_busy; }
    QSize thumbSize() const { return m_thumbSize; }
    QTimer *busyTimer() { return &m_busyTimer; }
    const QList<GalleryEntries::Entry> &localVideos() const { return m_localVideos; }
    QStringList imageUrls() const { return m_imageUrls; }
    // The items of the grid in list order, and whether one is shown.
    QList<ImageButtonBig *> items() const;
    bool isShown(ImageButtonBig *item) const;
    QList<ImageButtonBig *> shownItems() const;
    CategoryDialogConfirm *confirmDialog() const { return m_confirm; }
    QString dragFilePath() const { return m_dragFile.currentPath(); }
    // Where dragged-out pictures are written (default: the private folder).
    void setDragDirectory(const QString &dir) { m_dragFile.setDirectory(dir); }
    // The player videos open with; by default the main window's shared one.
    void setPlayer(MediaPlayer *player) { m_player = player; }

    QCheckBox *checkBoxVideos() const { return m_checkBoxVideos; }
    QCheckBox *checkBoxScreenshots() const { return m_checkBoxScreenshots; }
    QComboBox *openAfterCombobox() const { return m_openAfterCombobox; }
    QComboBox *maxLoadedItems() const { return m_maxLoadedItems; }
    QComboBox *thumbSelector() const { return m_thumbSelector; }
    QListWidget *listWidget() const { return m_listWidget; }
    QPushButton *buttonSelect() const { return m_buttonSelect; }
    QPushButton *buttonDelete() const { return m_buttonDelete; }
    QPushButton *buttonPrev() const { return m_buttonPrev; }
    QPushButton *buttonNext() const { return m_buttonNext; }

public slots:
    void unbusy();
    void blockButtons();
    void updateGallery(bool image);
    void updateImage();
    void updateVideo();
    void updateMixed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // ---- window, options, loading (screenshotsvideoform.cpp) ----
    void buildForm();
    void applyLooks();
    void setUpOptions();
    void onModeBoxToggled(bool screenshotsBox, bool checked);
    void onItemsPerPage(const QString &text);
    void onThumbSize(int index);
    void fitPage();
    void hideItem(int i);
    void hideAllItems();
    void clearList();
    void refresh(int mode);
    void requestScreenshots(bool paged);
    void onScreenshotsReply(GetDrawImageAPI *api, quint64 generation, bool paged);
    void showScreenshot(int slot, const GalleryEntries::Entry &entry, quint64 generation);
    void fillScreenshot(int slot, const GalleryEntries::Entry &entry, const QString &fullUrl,
                        const QPixmap &pixmap, JpgExif exif, quint64 generation);
    void showVideo(int slot, const QString &path, quint64 generation);
    void fillVideo(int slot, const QString &path, const QPixmap &pixmap);
    void loadVideos();
    void showEntries(const QList<GalleryEntries::Entry> &entries);
    QList<GalleryEntries::Entry> screenshotsOf(GetDrawImageAPI *api) const;

    // ---- item actions (screenshotsvideoform_actions.cpp) ----
    void wireItem(ImageButtonBig *item);
    void onItemSelected(bool selected);
    void showSelectionState();
    void onSelectClicked();
    void deselectAll();
    void onDeleteClicked();
    void deleteSelected();
    void openItem(ImageButtonBig *item);
    void dragItem(ImageButtonBig *item);
    void addArrows(QWidget *viewer, const std::function<void(int)> &step);
    MediaPlayer *player();

    QLabel *m_label = nullptr;
    QComboBox *m_openAfterCombobox = nullptr;
    QCheckBox *m_checkBoxVideos = nullptr;
    QCheckBox *m_checkBoxScreenshots = nullptr;
    QComboBox *m_maxLoadedItems = nullptr;
    QListWidget *m_listWidget = nullptr;
    QPushButton *m_buttonSelect = nullptr;
    QPushButton *m_buttonDelete = nullptr;
    QPushButton *m_buttonPrev = nullptr;
    QPushButton *m_buttonNext = nullptr;
    QComboBox *m_thumbSelector = nullptr;

    int m_page = 1;
    int m_shownPage = 1; // the page the grid holds
    int m_selectedCount = 0;
    bool m_busy = false;
    int m_mode = 2;
    QList<GalleryEntries::Entry> m_localVideos; // oldest first, one per file
    QSize m_thumbSize{-1, -1};
    int m_cornerRadius;
    int m_itemsPerPage = 0;
    QSize m_cellSize{-1, -1};
    bool m_autoFit = true;
    QTimer m_busyTimer;
    QRect m_geometry;
    QStringList m_imageUrls;
    // Every load, page, mode or size change starts a new generation; answers of an older
    // one (list replies, pictures, video frames) fill nothing.
    quint64 m_generation = 0;
    QPointer<CategoryDialogConfirm> m_confirm;
    GalleryDragFile m_dragFile;
    bool m_constructed = false;
    QPointer<MediaPlayer> m_player;
};
