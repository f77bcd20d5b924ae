#pragma once

#include "CHelpFile.h"

class QWidget;

// Another name for CHelpFile, kept for the windows that call it.
class CHelpPage {
public:
    static void open(int context, QWidget *parent = nullptr) { CHelpFile::open(context, parent); }
};
