#pragma once

#include <QString>
#include <ostream>

// Readable texts in the failure messages (also inside lists of them), rather than their bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
