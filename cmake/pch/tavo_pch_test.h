// Tests that link the widget libraries: the common headers plus the test framework,
// which picks its application type from QT_GUI_LIB and QT_WIDGETS_LIB.
#pragma once

#include "tavo_pch.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
