#pragma once

#include "CSqlCodeLists.h"
#include "CSqlContracts.h"
#include "CSqlDeceasedPayments.h"
#include "CSqlGravePlaces.h"
#include "CSqlReports.h"
#include "CSqlRestore.h"
#include "CSqlTenantsPeriods.h"

// The SQL catalogue: every statement the program sends to the organisation's database, gathered from
// the statement classes of each area. Callers write CSQLCommand::getCintoriny(...) (or through an
// instance); every operation returns a statement (or script) with bound values and runs nothing.
class CSQLCommand : public CSqlCodeLists,
                    public CSqlContracts,
                    public CSqlGravePlaces,
                    public CSqlReports,
                    public CSqlDeceasedPayments,
                    public CSqlTenantsPeriods,
                    public CSqlRestore {
};
