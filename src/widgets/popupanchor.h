#pragma once

class QWidget;

// A press on the popup's anchor while the popup is open only closes the popup: the press
// is not handed on to the anchor, so the anchor's click does not open it again.
void closeOnAnchorPress(QWidget *popup, QWidget *anchor);
