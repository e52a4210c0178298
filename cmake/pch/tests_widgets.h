// The test framework over the widgets' shared headers, precompiled once for every test program
// that shows a screen.
#pragma once

#include "widgets.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
