#pragma once

class QWidget;

// Moves a window so that its frame stands in the middle of its screen, also
// once the window manager has framed it.
void CentreOnScreen(QWidget& window);
