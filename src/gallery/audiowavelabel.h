#pragma once

#include <QLabel>

// The wave-form picture of a voice message; a left release inside it reports its x.
class AudioWaveLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AudioWaveLabel(QWidget *parent = nullptr);

signals:
    void audioFormClicked(int position);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
