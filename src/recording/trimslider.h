#pragma once

#include <QSlider>
#include <QString>

class ClickableLabel;

// The position slider of the player controls, with two optional trim handles that mark
// the part of the media to keep. Without trimming it is a plain horizontal slider whose
// groove jumps to a click and which ignores the wheel.
class TrimSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TrimSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    void initTrimSlider();
    void placeTrimHandles();
    void emitTrimmedRange();
    void resetTrimmedRange();

    bool isTrimEnabled() const { return m_trimEnabled; }
    bool isTrimmed() const { return m_trimmed; }
    ClickableLabel *leftHandle() const { return m_leftHandle; }
    ClickableLabel *rightHandle() const { return m_rightHandle; }
    // The slider values the trim handles stand for.
    int leftValue() const;
    int rightValue() const;
    int sliderHandleWidth() const { return m_sliderHandleWidth; }
    int rightRestX() const { return m_rightRestX; }

public slots:
    void updateTrimPos(int state);
    void setValueTrim(int value);

signals:
    void trimmed(bool isTrimmed);
    void trimmedRange(qint64 left, qint64 right);
    void pause(bool pause);
    void play();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void dragLeftHandle(int step);
    void dragRightHandle(int step);
    void afterHandleMove(int value);
    int valueAt(int position) const;
    int handleWidth() const;

    ClickableLabel *m_leftHandle = nullptr;
    ClickableLabel *m_rightHandle = nullptr;
    bool m_trimmed = false;
    bool m_trimEnabled = false;
    int m_handleY = 0;
    int m_handleHeight = 0;
    int m_sliderMax = 0;
    int m_sliderHandleWidth = 1;
    int m_sliderMin = 0;
    int m_rightRestX = 1;
    int m_span = 1;
    int m_rangeMin = 0;
    int m_rangeMax = 1;
    int m_sliderHandleExtent = 1;
    int m_markHeight = 1;
    int m_playerState = 0;
    QString m_untrimmedSheet;
    QString m_trimmedSheet;
};
