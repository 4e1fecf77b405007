#pragma once
// Start-up steps shared by the program and its simulated-instrument build.

class QApplication;

// High-DPI settings; must run before the application object exists.
void prepareApplication();
// After the application object: registers the byte-vector type for queued signals and
// installs the application font (with installed substitutes for the form's families).
void configureApplication(QApplication &app);
