#pragma once

#include <QString>

class QToolBar;
class QToolButton;

// A tool bar button with a text caption (no icon), flat until pointed at, as every list's tool
// bar has them; added at the end of the bar and named for tests and settings.
QToolButton* addTextToolButton(QToolBar* bar, const char* name, const QString& caption);
