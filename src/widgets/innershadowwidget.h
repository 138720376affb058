#pragma once

#include <QWidget>

class QFrame;

// A panel whose left and top edges carry a soft inner shadow.
class InnerShadowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit InnerShadowWidget(QWidget *parent = nullptr);

    // Call once, after the widget has its size.
    void createShadowFrames();
    QFrame *leftShadowFrame() const { return m_leftFrame; }
    QFrame *topShadowFrame() const { return m_topFrame; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *makeFrame(bool vertical);

    QFrame *m_leftFrame = nullptr;
    QFrame *m_topFrame = nullptr;
};
