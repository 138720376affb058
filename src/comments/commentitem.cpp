#include "comments/commentitem.h"

void CommentItem::registerMetaType()
{
    qRegisterMetaType<CommentItem>("CommentItem");
}
