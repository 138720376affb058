#include "app/userdatabasenotice.h"

UserDatabaseNotice *UserDatabaseNotice::instance()
{
    static UserDatabaseNotice notice;
    return &notice;
}
