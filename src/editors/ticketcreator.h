#pragma once

#include "editors/baseeditor.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class ClickableLabel;
class ComboBoxIcon;
class PostTicketsAPI;
class Project;
class QLabel;
class TagLabel;
class TicketNameEditCompleter;

// The new-ticket form at the head of a project's ticket list: a subject that doubles as
// the tag chooser, a tag chip, a bug mark, a priority and the first comment. One
// creation request at a time; a failed one leaves everything for another try.
class TicketCreator : public BaseEditor
{
    Q_OBJECT
public:
    // Index 0 of the priority chooser is the highest weight; the default index is 4.
    static constexpr int highestPriorityWeight = 29;
    static constexpr int defaultPriorityIndex = 4;

    explicit TicketCreator(QWidget *parent = nullptr);
    ~TicketCreator() override;

    void setProjectId(int projectId);
    int projectId() const { return m_projectId; }
    void setCategories(const QStringList &names, const QList<int> &ids);
    QStringList categoryNames() const { return m_categoryNames; }

    TicketNameEditCompleter *subjectEdit() const { return m_subjectEdit; }
    TagLabel *tagChip() const { return m_tagChip; }
    ClickableLabel *manageTagsButton() const { return m_manageTagsButton; }
    ClickableLabel *addTagButton() const { return m_addTagButton; }
    QLabel *logoLabel() const { return m_logoLabel; }
    ClickableLabel *bugToggle() const { return m_bugToggle; }
    ComboBoxIcon *priorityChooser() const { return m_priorityChooser; }
    QWidget *headerRow() const { return m_headerRow; }
    bool isBug() const { return m_isBug; }
    QColor bugColor() const { return m_bugColor; }
    // A creation request that has not been answered yet.
    bool isSending() const { return !m_pending.isNull(); }
    // The least height of the form (the text at its four-line minimum).
    int minimumFormHeight() const { return m_minimumFormHeight; }

public slots:
    void clearData();

signals:
    void goToTicket(int ticketNumber);
    void visibleChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onSend();
    void setBugColor(QColor color);

private:
    void buildLayout();
    void setUpInheritedControls();
    void adjustHeight(int textHeight);
    void drawLogo(Project *project, qreal ratio);
    void toggleBug();
    void resetPriority();
    void sendingEnded(bool success, int createdId, int draft);
    // Whether every attachment, inline ones included, has finished its upload.
    bool uploadsComplete() const;
    int chosenTagId() const;
    void setSending(bool sending);

    // The subject field as tag chooser (ticketcreator_tags.cpp).
    void setUpTagChooser();
    void onSubjectFocus(bool in);
    void showManageTags();
    void showLogoInsteadOfAddTag();
    void onAddTag(bool hide);
    void onTagPicked(const QString &text);
    void onAddTagClicked();
    void showTag(const QString &name);
    void clearTagChip();
    void placeTagPopup();
    void sizeTagPopup();

    ClickableLabel *m_manageTagsButton;
    QLabel *m_logoLabel;
    ClickableLabel *m_addTagButton;
    TagLabel *m_tagChip;
    TicketNameEditCompleter *m_subjectEdit;
    ClickableLabel *m_bugToggle;
    ComboBoxIcon *m_priorityChooser;
    QWidget *m_headerRow;
    bool m_isBug = false;
    QColor m_bugColor;
    int m_projectId = -1;
    QStringList m_categoryNames;
    QList<int> m_categoryIds;
    int m_baseTextHeight = 0;
    int m_minimumFormHeight = 0;
    QPointer<PostTicketsAPI> m_pending;
};
