#include "comments/commentcomposer.h"

#include "app/globals.h"

CommentComposer *CommentComposer::current()
{
    return qobject_cast<CommentComposer *>(Globals::instance()->commentEditor());
}
