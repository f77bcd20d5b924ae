#pragma once

#include <QString>
#include <functional>

class QWidget;

// The question an editing window asks when it is closed with unsaved changes: "Skutočne zmeniť údaje?"
// with Yes, No and Abort. Yes saves (the window stays open when the save's checks fail), No discards,
// Abort or closing the question keeps the window open.
class CEditorClosing {
public:
    enum class Outcome { Saved, Discarded, Stay };
    static Outcome ask(QWidget *parent, const std::function<bool()> &save);
};
