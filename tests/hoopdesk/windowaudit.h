// Looks at a window as it is drawn now and says what an operator could not read: two visible
// controls side by side in one parent that overlap, a label or a button whose text is wider
// than the control (or, word-wrapped, taller), a read-only edit that cannot show all of its
// text. Each finding names the window, the controls and their geometry.
#pragma once

#include <string>
#include <vector>

class QWidget;

std::vector<std::string> AuditWindow(const QWidget& window);

// The findings one to a line, for a test's message.
std::string Findings(const std::vector<std::string>& findings);
