#pragma once

#include "widgets/widgetoverlay.h"

#include <QColor>

class QPushButton;
class QVBoxLayout;

// An in-window dialog: a white rounded box in the middle of the dimmed parent with a
// content area and a cancel (left) and accept (right) button. Either button closes the
// overlay and deletes it later.
class WhiteDialogWidgetOverlay : public WidgetOverlay
{
    Q_OBJECT
public:
    explicit WhiteDialogWidgetOverlay(QWidget *parent);

    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *acceptButton() const { return m_acceptButton; }

    void setButtonTexts(const QString &cancel, const QString &accept);
    // Paddings and radius are design sizes.
    void setButtonsStyle(const QColor &background, const QColor &hoverBackground,
                         int verticalPadding, int horizontalPadding, int radius,
                         const QColor &textColor);

signals:
    void accepted();

protected slots:
    void accept();
    void cancel();

private:
    static QString buttonStyle(const QColor &background, const QColor &hoverBackground,
                               int verticalPadding, int horizontalPadding, int radius,
                               const QString &textColor);

    QVBoxLayout *m_contentLayout;
    QPushButton *m_cancelButton;
    QPushButton *m_acceptButton;
};
