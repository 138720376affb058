#include "app/globals.h"

#include "comments/commentitem.h"
#include "comments/linkifier.h"

Linkifier *Globals::linkifier()
{
    if (!m_linkifier && !m_closing)
        m_linkifier = new Linkifier();
    return m_linkifier;
}

void Globals::parseLinks(const CommentItem &item, int row)
{
    m_commentLinks.insert(row, extractCommentLinks(item.html));
}
