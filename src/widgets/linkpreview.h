#pragma once

#include "widgets/lineeditwithfocusselection.h"

#include <QWidget>

class QPushButton;

// The small always-on-top window that shows a shared picture's or video's public link
// and offers to copy it or open it in the browser. Ctrl+C and Ctrl+V are keys of this
// window only.
class LinkPreview : public QWidget
{
    Q_OBJECT
public:
    explicit LinkPreview(QWidget *parent = nullptr);
    ~LinkPreview() override;

    // Deletes the previews without a parent that delete themselves when closed and are
    // still open: nothing else ends them when the program does.
    static void deleteOpenPreviews();

    void setLink(const QString &link);
    QString link() const { return m_link; }

signals:
    void closed();

public slots:
    void showWindow();
    void copyLinkToBuffer();
    void openLinkInBrowser();

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_link;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_copyButton = nullptr;
    LineEditWithFocusSelection m_linkEdit;
};
