#pragma once

#include "CQuestionDialog.h"

class QWidget;

// The questions the lease windows ask when they close.
class CLeaseQuestions {
public:
    // "Skutočne zmeniť údaje?" with Yes, No and Abort; closing the question without an answer counts
    // as Abort (the window stays open).
    static CQuestionDialog::Answer zmenitUdaje(QWidget *parent);
};
