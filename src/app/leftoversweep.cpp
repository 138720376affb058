#include "app/leftoversweep.h"

#include "app/globals.h"
#include "kits/singleapplication.h"
#include "recording/leftoverparts.h"
#include "settings/settings.h"

void removeLeftoverPartsWhenSole(SingleApplication &app)
{
    const QStringList found = LeftoverParts::find(Globals::instance()->settings()->recordingDir());
    if (found.isEmpty())
        return;
    if (app.isPrimary()) {
        LeftoverParts::remove(found);
        return;
    }
    QObject::connect(&app, &SingleApplication::becamePrimary, &app,
                     [found] { LeftoverParts::remove(found); });
}
