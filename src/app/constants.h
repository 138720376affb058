#pragma once

#include <QColor>
#include <QHash>
#include <QString>

// Program-wide texts, keys, colours and tables. Defined once in constants.cpp and
// ready before main() runs.

extern const QString jpegMimeType;
extern const QString jpegSuffix;
extern const QString startTrackingText;
extern const QString stopTrackingText;
extern const QString agreeToScreenshotKey;
// In the signed-in user's settings group: company id -> project ids with a pending notice.
extern const QString companyProjectsKey;
// %1: the company's subdomain.
extern const QString screenshotStatsUrlTemplate;
extern const QString selectAreaHintText;
extern const QString overlayFontFamily;

// Extra metric by interface scale percentage; a missing percentage means the default.
extern const QHash<int, int> scaleMetricExtra;

// Filled once by the UI metrics set-up at start-up.
extern QString applicationStyleSheet;

// Sign-in form
extern const QColor loginInputBorderColor;
extern const QColor loginInputErrorBorderColor;
extern const QColor loginFormDarkColor;
extern const QColor loginFormLightColor;

// Note line edit
extern const QColor noteEditDarkColor;
extern const QColor noteEditLightColor;

// Buttons, labels, overlays, style sheet
extern const QColor buttonLabelColor;
extern const QColor primaryBlueColor;
extern const QColor mutedBlueColor;
extern const QColor clickableIconColor;
extern const QColor clickableBackgroundColor;
extern const QColor hoverBackgroundColor;
extern const QColor labelLightBlueColor;
extern const QColor labelPaleBlueColor;
extern const QColor separatorColor;
extern const QColor lightBackgroundColor;
extern const QColor paleBackgroundColor;

// Drawing tools of the capture toolbar
extern const QColor drawRedColor;
extern const QColor drawMagentaColor;
extern const QColor drawBlueColor;
extern const QColor drawGreenColor;
extern const QColor drawOrangeColor;
extern const QColor drawYellowColor;
extern const QColor drawLimeColor;
extern const QColor drawBlackColor;
extern const QColor drawWhiteColor;

// Accents
extern const QColor trayIconColor;
extern const QColor accentOrangeColor;
extern const QColor deepBlueColor;
extern const QColor editorBlueColor;
extern const QColor greyTextColor;

// Avatars and logos
extern const QColor mainFormAvatarColor;
extern const QColor generatedTextColor;
extern const QColor projectLogoColor;
extern const QColor userAvatarColor;

// Current-task bar and mini bar
extern const QColor taskBarBackgroundColor;
extern const QColor taskBarPopupColor;
extern const QColor taskBarTextColor;
extern const QColor miniBarColor;

// Ticket and comment lists
extern const QColor ticketBackgroundColor;
extern const QColor commentLinkColor;
extern const QColor commentSelectedColor;
extern const QColor commentUnreadColor;
extern const QColor voiceLabelBackgroundColor;
