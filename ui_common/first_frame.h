#pragma once

#include <functional>

class QWidget;

// Runs `work` once `window` has painted its first frame, queued behind that frame so that it reaches
// the screen first: for work at start-up that reads the errand file and must not hold the window back.
void runAfterFirstFrameOf(QWidget *window, std::function<void()> work);
