#pragma once

#include <QHash>
#include <QJsonArray>
#include <QSet>

// The comments of the pages of one list reading, one per id. The list may move on the
// service between two pages (a reply placed under an early comment pushes every later
// one down a place), so a comment can come back on a later page: the later copy
// replaces the earlier one and takes its later place, which is where the service lists
// it now. Comments without an id are all kept.
class GatheredComments
{
public:
    // A page and the number of its comments' sections.
    void add(const QJsonArray &page, int sections);
    // Comments held, each id once.
    int size() const { return m_comments.size() - m_replaced.size(); }
    // Their sections.
    int sections() const { return m_sections; }
    // The comments in order; empties this.
    QJsonArray take();
    void clear();

private:
    // Drops the earlier copies.
    void compact();

    // In order of arrival; an earlier copy keeps its place until the next compaction.
    QJsonArray m_comments;
    QHash<int, int> m_placeOfId;
    // Places of the earlier copies.
    QSet<int> m_replaced;
    int m_sections = 0;
};
