#include "app/constants.h"

#include "api/apiconstants.h"

const QString jpegMimeType = QStringLiteral("image/jpeg");
const QString jpegSuffix = QStringLiteral("jpg");
const QString startTrackingText = QStringLiteral("Start tracking");
const QString stopTrackingText = QStringLiteral("Stop tracking");
const QString agreeToScreenshotKey = QStringLiteral("agreeToScreenshot");
const QString companyProjectsKey = QStringLiteral("CompanyProjects");
const QString screenshotStatsUrlTemplate = QStringLiteral("https://%1.") +
                                           ApiConstants::serviceDomain() +
                                           QStringLiteral("/stats/screenshots");
const QString selectAreaHintText = QStringLiteral("Click and drag to select area");
const QString overlayFontFamily = QStringLiteral("Arial");

const QHash<int, int> scaleMetricExtra = {{100, 3}, {110, 3}, {120, 3}, {125, 4}, {130, 4},
                                          {140, 4}, {150, 4}, {200, 3}, {250, 3}, {300, 3}};

QString applicationStyleSheet;

const QColor loginInputBorderColor(0x386ab3);
const QColor loginInputErrorBorderColor(0xb40800);
const QColor loginFormDarkColor(0x2d5da3);
const QColor loginFormLightColor(0x7ea8e8);

const QColor noteEditDarkColor(0x174588);
const QColor noteEditLightColor(0x8ab9ff);

const QColor buttonLabelColor(0x588bd6);
const QColor primaryBlueColor(0x386ab3);
const QColor mutedBlueColor(0x7494c3);
const QColor clickableIconColor(0x2a73e1);
const QColor clickableBackgroundColor(Qt::white);
const QColor hoverBackgroundColor(0xececec);
const QColor labelLightBlueColor(0x7ea8e8);
const QColor labelPaleBlueColor(0x90b0e0);
const QColor separatorColor(0xdedede);
const QColor lightBackgroundColor(0xf4f4f4);
const QColor paleBackgroundColor(0xfafafa);

const QColor drawRedColor(0xda0000);
const QColor drawMagentaColor(0xb00067);
const QColor drawBlueColor(0x0000dc);
const QColor drawGreenColor(0x238e24);
const QColor drawOrangeColor(0xfc7300);
const QColor drawYellowColor(0xffeb2c);
const QColor drawLimeColor(0xafd510);
const QColor drawBlackColor(Qt::black);
const QColor drawWhiteColor(0xffffff);

const QColor trayIconColor(0xc44512);
const QColor accentOrangeColor(0xc44512);
const QColor deepBlueColor(0x1660a1);
const QColor editorBlueColor(0x3476d4);
const QColor greyTextColor(Qt::gray);

const QColor mainFormAvatarColor(Qt::white);
const QColor generatedTextColor(Qt::white);
const QColor projectLogoColor(0xed874f);
const QColor userAvatarColor(0xb22222);

const QColor taskBarBackgroundColor(Qt::white);
const QColor taskBarPopupColor(Qt::white);
const QColor taskBarTextColor(Qt::black);
const QColor miniBarColor(0x25364a);

const QColor ticketBackgroundColor(Qt::white);
const QColor commentLinkColor(0x69a2ef);
const QColor commentSelectedColor(0xe1edfd);
const QColor commentUnreadColor(0xfafad2);
const QColor voiceLabelBackgroundColor(0xf8f8f8);
