#pragma once

class QApplication;

// The one application object of the benchmark program, whichever benchmark
// runs first: on the test desktop's display when there is one (typing needs
// it), offscreen otherwise, so the windows paint either way.
QApplication* benchApplication();
