#pragma once

#include <QFrame>

class ClickableLabel;

namespace Ui {
class HintWidget;
}

// The bubble with a random tip about the capture tools. Its close glyph turns tips off
// until the next start or the next change in the settings.
class HintWidget : public QFrame
{
    Q_OBJECT
public:
    explicit HintWidget(QWidget *parent = nullptr);
    ~HintWidget() override;

    // Draws a tip only when none is shown and tips are on.
    void showRandomHint();
    bool isHintEnabled() const { return m_hintEnabled; }
    void setHintEnabled(bool enabled);
    void clearHint();
    QString hintText() const;
    ClickableLabel *closeButton() const;

signals:
    // The user closed the hint.
    void hintUpdated();

private:
    Ui::HintWidget *ui;
    bool m_hintEnabled = true;
};
