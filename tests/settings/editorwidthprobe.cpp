// Shows the settings window of a run whose stored scale the test chose, and prints the
// hotkey editors' width before and after another scale is applied in the window.
#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "settings/settings.h"
#include "settings/settingsform.h"
#include "widgets/keysequenceeditfocused.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    QApplication app(argc, argv);
    ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2"));
    // A 15-pixel font: metric N is N pixels.
    baseFontPixelSize = 15;
    initUiMetrics(100);
    int widths[2] = {};
    {
        SettingsForm form;
        form.restoreHotkeys();
        widths[0] = form.hotkeyEditor(SettingsForm::CaptureFrameRow)->width();
        Settings *settings = Globals::instance()->settings();
        settings->setScaleFactor(settings->scaleFactor() == 100 ? 250 : 100);
        settings->save();
        form.restoreHotkeys();
        widths[1] = form.hotkeyEditor(SettingsForm::CaptureFrameRow)->width();
    }
    Globals::instance()->shutdown();
    std::printf("%d %d\n", widths[0], widths[1]);
    return 0;
}
