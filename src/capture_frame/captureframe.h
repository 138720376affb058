#pragma once

#include "capture_frame/drawer/drawer.h"

#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

class AnimatedLabel;
class ButtonsHints;
class QHBoxLayout;
class QPushButton;
class ScreenshotsView;
class StyledWidget;
class StyledWidget2;
class VideoRecIndicatorLabel;
class WorkArea;
class InfoDialog;
class InputFrameSizeLocker;
class NativeScreenRecorder;
class QLabel;
class QMenu;
class QScreen;
class QShortcut;
class RecordsButtonMenu;
class ScreenshotsButtonMenu;
class VideoRecIndicatorLabel;

// The capture overlay: a frameless window over the whole virtual desktop. In screenshot
// mode it shows a frozen grab of the desktop, dims all but the selection and lets the
// drawer annotate it; in video mode it is transparent and frames the region to record.
// There is one per process (Globals::captureFrame); a screenshot overlay deletes itself
// when it closes and Globals makes the next one.
class CaptureFrame : public Drawer
{
    Q_OBJECT

public:
    enum Mode
    {
        WaitSelection = 0,
        Selecting = 1,
        RecordAreaChosen = 2,
        Recording = 3,
        Editing = 4,
        MovingFrame = 5,
        Closed = 7
    };

    // The desktop grab for a virtual desktop geometry (logical); a null pixmap is a
    // failed grab. Replaceable so tests can offer a known picture or a failure.
    using GrabSource = std::function<QPixmap(const QRect &geometry)>;
    // Whether the global input hook is running; it then reports Escape and Return and
    // the overlay's own key handler leaves them alone. Null restores the real question.
    using HookRunning = std::function<bool()>;
    // The local time capture file names are made from. Null restores the real clock.
    using LocalClock = std::function<QDateTime()>;

    explicit CaptureFrame(QWidget *parent = nullptr);
    ~CaptureFrame() override;

    static void setGrabSource(GrabSource source);
    static void setHookRunning(HookRunning running);
    static void setLocalClock(LocalClock clock);

    // ---- Controls around the selection ----
    // The program asked for the desktop's work area (the panels Qt does not report);
    // an empty one restores "xprop".
    static void setWorkAreaProgram(const QString &program);
    QWidget *controlsWidget() const;
    QWidget *cancelWidget() const;
    QPushButton *cancelButton() const { return m_cancelButton; }
    QWidget *galleryStrip() const;
    QWidget *openGalleryTarget() const;
    ScreenshotsView *galleryView() const { return m_galleryView; }
    QMenu *contextMenu() const { return m_contextMenu; }
    RecordsButtonMenu *recordMenu() const { return m_recordMenu; }
    ButtonsHints *buttonsHint() const { return m_buttonsHint; }
    // ---- end of the controls block ----

    int frameMode() const { return m_frameMode; }
    void setMode(int mode);
    bool isInstantRecordMode() const { return m_instantMode == 2; }
    QRect selection() const { return m_selection; }
    void setLastScreenshotArea(const QRect &area);
    void setLastRecordArea(const QRect &area);
    QRect globalSelectionRect() const;
    QRect frameRect() const;
    static QRect makeDivisibleByTwoAfterDpr(const QRect &r, double dpr);
    QPixmap background() const { return m_background; }
    InputFrameSizeLocker *sizeLocker() const { return m_sizeLocker; }
    ScreenshotsButtonMenu *toolMenu() const { return m_toolMenu; }
    AnimatedLabel *hintLabel() const { return m_hintLabel; }
    int dragKind() const { return m_dragKind; }

    // Drawer
    QRect cursorRectAround(const QPoint &point, double scale) const override;
    QImage imageDisplay() override;
    void paintObjects(QPainter *painter) override;
    void updateCursor() override;
    void createPaintedObject() override;

signals:
    void instantScreenRequested();
    void instantRecordRequested();
    void recordingStarted();
    void recordingStopped();
    void modeChanged();
    void framePainted(QRect frame);
    void showPopup(QPoint pos);

public slots:
    void resetControls();
    void instantScreen();
    void instantRecord();
    // The capture and recording hotkeys: an open failure message comes to the front
    // instead of a new overlay (the recording hotkey still stops a running recording).
    void onCaptureHotKey();
    void onRecordHotKey();
    void showFrame();
    void onKeyPressed(const QString &keySequence);
    void onMousePressed(QPoint pos, int clicks, uint16_t button);
    void onMouseReleased(QPoint pos, uint16_t button);
    void onMouseMoved(QPoint pos);
    void onScreenshotToBuffer();
    void onScreenshotSave();
    // Pushes the selection as painted, at device resolution, into the recent captures.
    void captureSelectionToCache();
    void onRecord();
    void onCancel();
    void onEsc();
    void onRectangle(bool checked = false);
    void onArrow(bool checked = false);
    void onText(bool checked = false);
    void onLine(bool checked = false);
    void onPixelator(bool checked = false);
    void onPolyline(bool checked = false);
    void changeModeAfterRegionSelection();
    void updateSelectionRectangle();
    void start();
    void prepareWindow(bool video);
    void prepareSurface();

    // ---- Controls around the selection ----
    void createControls();
    void updateButtonStates();
    void toggleButtonsColorState(bool colorState);
    void toggleButtonsVisibility(bool visible);
    void onColor();
    void onColorSelected(const QColor &color);
    void loadFromWebGallery();
    // ---- end of the controls block ----

    // ---- Share and restore ----
    void shareSelection();
    void restoreImage(const QPixmap &pm);
    // ---- end of the share block ----

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Construction and state
    void setShortcutsEnabled(bool enabled);
    void closeFrame();
    void placeSizeLocker();
    void placeMenus();
    void selectTool(Drawer::DrawingMode mode, bool checked);
    double ratio() const;
    bool hookRunning() const;
    QPixmap grabDesktop(const QRect &geometry);
    bool escArmed() const;
    void readCounters();
    void writeCounter(const char *key, int value);

    // Hints
    void showSelectionHint(const QString &text, int rollIn, int displayMs, int rollOut, bool stay);
    void hideSelectionHint();
    QString selectHintText() const;
    void showModeHint(int mode);

    // Painting
    void paintShade(QPainter *painter);
    void paintDimming(QPainter *painter);
    void paintSelectionFrame(QPainter *painter);
    void paintHandles(QPainter *painter);
    void paintModeOverlay(QPainter *painter);
    void paintCursorLabel(QPainter *painter, const QPoint &at, const QString &text,
                          double scale) const;
    QRect cursorLabelRect(const QPoint &at, const QString &text, double scale) const;
    QCursor crosshairCursor() const;

    // Input
    void hitTest(const QPoint &p);
    QRect dragRect(const QPoint &p) const;
    bool isRectOffScreens(const QRect &r) const;
    void finishRegion(bool video);
    void moveBySelectionKeys(QKeyEvent *event);
    void onHookCtrlPressed(const QString &key);
    void onHookCtrlReleased(const QString &key);
    // Esc while recording and Return on the offered area, as the hook names them.
    void onHookActionKey(const QString &key);
    void onShiftChanged();
    void onSizeEdited(const QSize &size);
    void dragSelectionInEditing();
    void repaintAround();
    void actOnOwnKey(QKeyEvent *event);

    // Save and copy
    QPixmap finalImage();
    bool hasChosenRegion() const;
    // Writes the picture as a PNG at path; false, with no file left, when any write fails.
    static bool writePng(const QPixmap &picture, const QString &path);
    // A toolbar button by its index: the six tools, save, copy, share, undo and close.
    void onToolMenuSelected(int index);
    void openGalleryAfterCapture();
    static QDateTime localNow();

    // ---- Controls around the selection ----
    void buildContextMenu();
    void installControlFilters();
    void updateRecordControls();
    void refreshControls();
    void layoutControls();
    void placeRecordMenu();
    void keepRecordMenuClearOfControls();
    // The area the record menu spans and whether it goes inside the selection; reused
    // says the kept answer was returned.
    QRect recordMenuArea(bool *inside, bool *reused) const;
    // The available geometry of m_screen with the panels "xprop" reports, asked once per
    // opening.
    QRect workArea();
    void showButtonsHint(QWidget *menu, const QString &text);
    void placeButtonsHint(QWidget *menu);
    void onGalleryClicked(int index);
    void onShareError(const QString &text);
    void restyleRecordButton(bool hover);
    // ---- end of the controls block ----

    // ---- Share and restore ----
    void onShareLinkReady();
    void dismissShareError();
    // ---- end of the share block ----

    bool m_reshowOnHide = false;
    // No whole paint since the overlay was last shown.
    bool m_firstPaintPending = false;
    bool m_pressedInIdle = false;
    bool m_recordConfirmed = false;
    int m_instantMode = 0;
    QPoint m_mousePos;
    QPoint m_moveDelta;
    QPoint m_pressPos;
    QRect m_selection;
    QRect m_lastRecordArea;
    QRect m_pressSelection;
    int m_dragKind = 0;
    QMenu *m_contextMenu = nullptr;
    int m_axisLock = 0;
    QPoint m_pressOffset;
    AnimatedLabel *m_hintLabel = nullptr;
    AnimatedLabel *m_toolHintLabel = nullptr;
    QScreen *m_screen = nullptr;
    QPixmap m_background;
    // Memory for the desktop's picture, touched before the overlay opens.
    QImage m_backgroundBuffer;
    // When the first Esc of a pair came (clock ms); -1 when none is waiting.
    qint64 m_escArmedAt = -1;
    QRect m_restoreSelection;
    QRect m_recordRestoreSelection;
    QShortcut *m_copyShortcut = nullptr;
    QShortcut *m_cutShortcut = nullptr;
    QShortcut *m_undoShortcut = nullptr;
    QShortcut *m_redoShortcut = nullptr;
    QShortcut *m_saveShortcut = nullptr;
    mutable QRect m_frameRectFor;
    mutable QRect m_frameRect;
    bool m_objectsAdded = false;
    bool m_pressInsideSelection = false;
    QPoint m_backgroundOffset;
    QPoint m_selectionAnchor;
    QRect m_lastGrabGeometry;
    bool m_geometryChanged = false;
    int m_clickDragNotificationCount = 0;
    int m_hoverPrevAreaNotificationCount = 0;
    bool m_allowClose = true;
    bool m_buttonsVisible = false;
    bool m_capturingToCache = false;
    QPoint m_previousMousePos;
    InputFrameSizeLocker *m_sizeLocker = nullptr;
    ScreenshotsButtonMenu *m_toolMenu = nullptr;
    RecordsButtonMenu *m_recordMenu = nullptr;
    ButtonsHints *m_buttonsHint = nullptr;
    int m_placedMode = Closed;
    // Regions repainted by the previous mouse move.
    QRect m_lastCursorRegion;
    QRect m_lastSelectionRegion;

    // ---- Controls around the selection ----
    StyledWidget *m_controlsWidget = nullptr;
    StyledWidget *m_galleryStrip = nullptr;
    StyledWidget2 *m_openGallery = nullptr;
    StyledWidget *m_cancelWidget = nullptr;
    StyledWidget *m_recordButton = nullptr;
    VideoRecIndicatorLabel *m_recIndicator = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QHBoxLayout *m_controlsLayout = nullptr;
    ScreenshotsView *m_galleryView = nullptr;
    double m_recordButtonFade = 0;
    // The work area of this opening: asked at most once; null until then.
    WorkArea *m_workArea = nullptr;
    QPoint m_recordMenuPoint;
    // ---- end of the controls block ----

    // ---- Share and restore ----
    // A share waits for its link; only then does the overlay close.
    bool m_sharePending = false;
    // A failed share's message is shown until the user's next press or key.
    bool m_shareErrorShown = false;
    // ---- end of the share block ----

    // ---- Recording a region (captureframe_recording.cpp) ----
public:
    NativeScreenRecorder *recorder() const { return m_recorder; }
    VideoRecIndicatorLabel *recordingIndicator() const { return m_recIndicator; }
    QLabel *typedKeysCaption() const { return m_keyboardDisplayLabel; }
public slots:
    void lockForRecording();

private:
    void setUpRecording();
    void onRecordMenuMode(int mode);
    void onRecordingInterrupted();
    void onRecordingFailed(const QString &reason);
    void onRecordingFinished();
    void showTypedKeys(const QString &keys);
    void updateRecordingMask();
    void applyRecordButtonFade(double fade);
    void endRecordingLook();

    NativeScreenRecorder *m_recorder = nullptr;
    // The recorder's reason why the file of the recording that ends could not be
    // completed; empty while nothing failed.
    QString m_recordFailure;
    QLabel *m_keyboardDisplayLabel = nullptr;
    QTimer *m_keyLabelTimer = nullptr;
    QTimer *m_fadeTimer = nullptr;
};
