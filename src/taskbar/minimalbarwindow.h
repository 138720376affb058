#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class ClickableLabel;
class QBoxLayout;
class QScreen;
class QuickLineEdit;
class VerticalLabel;

// The small strip that floats above other programs: start/stop button, task text and
// tracked time. It is dragged anywhere on the desktop, stands up against a side edge of
// the screen and lies down again away from it; a click without a drag asks for the main
// window. Position and orientation live in the settings between runs.
class MinimalBarWindow : public QWidget
{
    Q_OBJECT
public:
    enum Orientation
    {
        Horizontal = 1,
        Vertical = 2
    };

    explicit MinimalBarWindow(QWidget *parent = nullptr);
    ~MinimalBarWindow() override;

    int orientation() const { return m_orientation; }
    QString taskText() const;
    ClickableLabel *startStopButton() const { return m_startStop; }
    VerticalLabel *taskLabel() const { return m_taskLabel; }
    VerticalLabel *timeLabel() const { return m_timeLabel; }
    QuickLineEdit *noteEditor() const { return m_noteEditor; }

    static QColor barColor();
    static QPoint defaultPosition();

    // The drag's geometry rules, rectangles with inclusive edges.
    static bool crossesSideEdge(const QRect &rect, const QRect &area);
    static bool fitsVertically(const QRect &rect, const QRect &area);
    static QRect turnedRect(const QRect &rect, const QPoint &mouse, const QPoint &press);
    static bool turnedFitsHorizontally(const QRect &turned, const QRect &area);
    // Holds rect inside desk, then snaps it to the area's edges within distance.
    static QRect holdAndSnap(QRect rect, const QRect &desk, const QRect &area, int distance);

signals:
    void raiseMainWindow();
    void startStopClicked();
    // For the note editor; the bar itself never emits it.
    void noteChanged(QString note);

public slots:
    void onTimerStarted();
    void onTimerStopped();
    void setSpentTime(int seconds);
    void setTaskText(QString ticketNum, QString note);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void updateTaskLabel();
    void moveFloatingWindow(QPoint mouseGlobalPos);

private:
    void applyOrientation();
    void readSettings();
    void writeSettings() const;
    void showButtonPictures(const QString &normal, const QString &hover);

    bool m_pressed = false;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_orientation = Horizontal;
    QBoxLayout *m_layout = nullptr;
    ClickableLabel *m_startStop;
    VerticalLabel *m_taskLabel;
    QuickLineEdit *m_noteEditor;
    VerticalLabel *m_timeLabel;
    QString m_ticketText;
    QString m_noteText;
    QScreen *m_screen = nullptr;
};
