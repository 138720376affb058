#include "api/gatheredcomments.h"

#include "model/jsonread.h"

#include <QJsonObject>

namespace {
// What the comment entity reads when a comment has no id.
constexpr int noId = -1;

int sectionsOf(const QJsonValue &comment)
{
    return comment.toObject().value(QLatin1String("sections")).toArray().size();
}
} // namespace

void GatheredComments::add(const QJsonArray &page, int sections)
{
    m_sections += sections;
    for (const QJsonValue &comment : page) {
        const int id = JsonRead::intAt(comment.toObject(), QLatin1String("id"), noId);
        if (id != noId) {
            const auto held = m_placeOfId.find(id);
            if (held != m_placeOfId.end()) {
                m_sections -= sectionsOf(m_comments.at(held.value()));
                m_replaced.insert(held.value());
                held.value() = m_comments.size();
            } else {
                m_placeOfId.insert(id, m_comments.size());
            }
        }
        m_comments.append(comment);
    }
    // A service that sends the same comments again and again holds no more than twice
    // the comments it listed.
    if (m_replaced.size() > size())
        compact();
}

void GatheredComments::compact()
{
    QJsonArray kept;
    m_placeOfId.clear();
    for (int place = 0; place < m_comments.size(); ++place) {
        if (m_replaced.contains(place))
            continue;
        const QJsonValue comment = m_comments.at(place);
        const int id = JsonRead::intAt(comment.toObject(), QLatin1String("id"), noId);
        if (id != noId)
            m_placeOfId.insert(id, kept.size());
        kept.append(comment);
    }
    m_comments = kept;
    m_replaced.clear();
}

QJsonArray GatheredComments::take()
{
    if (!m_replaced.isEmpty())
        compact();
    const QJsonArray comments = m_comments;
    clear();
    return comments;
}

void GatheredComments::clear()
{
    m_comments = QJsonArray();
    m_placeOfId.clear();
    m_replaced.clear();
    m_sections = 0;
}
