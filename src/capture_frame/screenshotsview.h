#pragma once

#include <QListWidget>

struct DrawScreenItem;
class GetDrawImageAPI;

// The strip of recent captures in the capture overlay: row i shows item i of the
// recent-capture cache (at most five), the last row opens the gallery. A reload from
// the service makes the first cache items mirror the newest pictures of the gallery.
class ScreenshotsView : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int maxRows = 5;

    explicit ScreenshotsView(QWidget *parent = nullptr);

    // Asks the service for the gallery's five newest pictures and rebuilds the strip.
    void load();
    // The thumbnail size.
    static QSize thumbnailSize();

signals:
    void clickedIdx(int idx);
    void cancel();

public slots:
    void createItems(int i);
    void fillFromCache();

private:
    void addOpenGalleryRow(int thumbnails);
    void onListAnswered(GetDrawImageAPI *request);
    void removeAt(int i);
    void resizeToRows();
};
