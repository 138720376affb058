#pragma once

#include <QString>
#include <QTextEdit>

#include <functional>

// The caption editor under an attached picture: borderless, one line high at first and
// growing with its text. Return ends the editing (Shift+Return breaks the line). It takes
// plain text only: pasted HTML brings no markup and loads no resource.
class ViewerTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int pendingTextDelayMs = 100;
    // Runs a function after a delay; tests replace it to drive time by hand.
    using DelayRunner = std::function<void(int ms, QObject *context, std::function<void()> fn)>;

    explicit ViewerTextEdit(QWidget *parent = nullptr);

    // The text that the first show puts into the editor.
    void setPendingText(const QString &text) { m_pendingText = text; }
    QString pendingText() const { return m_pendingText; }
    int startHeight() const { return m_startHeight; }
    void setDelayRunner(DelayRunner runner) { m_delayRunner = std::move(runner); }

signals:
    void heightChanged();
    void lostFocus();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void fitHeight();

    QString m_pendingText;
    bool m_firstShow = true;
    int m_startHeight = 0;
    DelayRunner m_delayRunner;
};
