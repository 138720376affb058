#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTimer>

class CustomCompliter;
class ListProxyModel;
class QCompleter;
class QStringListModel;
class TicketCategoryTableView;

// A one-line field that offers the project's tag names in a grid while the user types.
// It also keeps a reference text, the value it was last given, so its owner can tell
// whether the user changed it and can put it back.
class TicketNameEditCompleter : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int maxNameLength = 64;
    static constexpr int gridRows = 5;
    // How long after a block the field empties.
    static constexpr int clearDelayMs = 50;

    explicit TicketNameEditCompleter(QWidget *parent = nullptr);

    void setCompletions(const QStringList &names);
    QStringList completions() const;
    void setInitialText(const QString &text);
    QString initialText() const { return m_initialText; }
    bool isTextChanged() const;
    void restoreText();
    bool isPopupVisible() const;
    // Blocking also empties the field once, clearDelayMs later.
    void blockCompletion(bool block);
    void setCompletionBlocked(bool block);
    bool isCompletionBlocked() const { return m_completionBlocked; }
    void showAllCompletions();

    CustomCompliter *customCompleter() const { return m_customCompleter; }
    TicketCategoryTableView *popupView() const { return m_popup; }
    ListProxyModel *gridModel() const { return m_grid; }
    // The prefix the names are matched against now.
    QString completionPrefix() const;
    // Where the name of the popup's current cell stands in the completion list, or -1:
    // tells apart names that are spelled alike.
    int currentCompletionPosition() const;

signals:
    // hide: whether the owner's add-tag control should hide (too short, or a tag of that
    // name comes first).
    void addtag(bool hide = false);
    void allComplitition();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void initCompleter();
    void onTextEdited(const QString &text);
    void emitAddTag(const QString &prefix);

    QStringListModel *m_names;
    QCompleter *m_completer;
    QString m_initialText;
    bool m_completionBlocked = false;
    CustomCompliter *m_customCompleter = nullptr;
    ListProxyModel *m_grid = nullptr;
    TicketCategoryTableView *m_popup = nullptr;
    // A newer reference text cancels an empty-out still due.
    QTimer m_clearTimer;
};
