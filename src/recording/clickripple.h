#pragma once

#include <QImage>
#include <QtGlobal>

// The red ring drawn around a click in recorded videos: one animation per frame rate,
// drawn and blurred once per process, read by the recorders' encoder threads.

// Draws the frames for every offered frame rate; later calls do nothing.
void buildRippleFrames();
// The animation for fps has ended at `elapsed` ms after the click (no frames: at once).
bool isRippleFinished(int fps, qint64 elapsed);
// The frame to draw `elapsed` ms after the click; null before the click and after the end.
QImage rippleFrame(int fps, qint64 elapsed);
