#pragma once

#include "CKolvaryException.h"

// Ends an operation without any message: handlers that show errors let it pass silently
// (a worker thread that ends with it shows nothing, but still does its closing step).
class CSilentAbort : public CKolvaryException {
public:
    CSilentAbort() : CKolvaryException(QStringLiteral("Operation aborted"), QStringLiteral("EAbort")) {}
};
