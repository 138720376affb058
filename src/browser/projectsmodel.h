#pragma once

#include <QAbstractListModel>
#include <QPixmap>

class EntityCollectionWithAll;

// The project column's rows: "All projects" first, then every project of the
// collection. Until the user asks for them, the hidden projects fold into one
// "+N" row.
class ProjectsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles
    {
        ProjectRole = Qt::UserRole,
        CursorRole,
        UnreadCountRole,
        HiddenRole,
    };

    explicit ProjectsModel(EntityCollectionWithAll *projects, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    int hiddenCount() const;
    bool showsAllProjects() const;
    bool isHiddenGroupRow(const QModelIndex &index) const;
    void updateHiddenCountIcon();
    void setShowHidden(bool show);
    QPixmap countIcon() const { return m_countIcon; }

    // Sides at the running font: the project icon, its square cell, the column
    // width and the row height.
    static int iconSide();
    static int cellSide();
    static int columnWidth();
    static int rowHeight();

private:
    bool isHidden(int row) const;
    // The one row standing for the folded projects, or -1.
    int groupRow() const;

    EntityCollectionWithAll *m_projects;
    bool m_expanded = false;
    QPixmap m_countIcon;
};
