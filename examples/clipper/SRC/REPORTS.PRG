* REPORTS.PRG - the monthly totals
#include "REPORTS.CH"
PROCEDURE Reports
? Padded("Totals for " + DateText(DATE()), REPORT_WIDTH)
WAIT
RETURN
